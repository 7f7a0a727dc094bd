#!/usr/bin/env node
// Draws QR codes with the qrcode package (an encoder of its own, written apart from libqrencode),
// so the C++ tests can put its symbols beside the ones our renderer draws and have both read back
// by the same decoder.
//
//   node qr_generate.js <texts file (a JSON list of texts)> <output directory>
//
// Each text is encoded from its UTF-8 bytes in 8-bit mode at error correction level M, as our
// renderer does, and written as code-<n>.png (6 pixels per module, a quiet zone of 4 modules).
// Prints {"sizes": [<modules per side of each symbol>]}; exit code 1 with the message on stderr
// when a text cannot be encoded.
'use strict';

const fs = require('fs');
const path = require('path');
const QRCode = require('qrcode');

async function main() {
  const [textsFile, outDir] = process.argv.slice(2);
  if (!textsFile || !outDir) {
    process.stderr.write('usage: qr_generate.js <texts file> <output directory>\n');
    process.exit(2);
  }
  const texts = JSON.parse(fs.readFileSync(textsFile, 'utf8'));
  const sizes = [];
  for (const [index, text] of texts.entries()) {
    const segments = [{data: Buffer.from(text, 'utf8'), mode: 'byte'}];
    const options = {errorCorrectionLevel: 'M', margin: 4, scale: 6};
    sizes.push(QRCode.create(segments, options).modules.size);
    await QRCode.toFile(path.join(outDir, `code-${index}.png`), segments, options);
  }
  process.stdout.write(JSON.stringify({sizes}) + '\n');
  process.exit(0);
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack || error) + '\n');
  process.exit(1);
});
