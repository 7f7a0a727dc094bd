#!/usr/bin/env node
// Renders the ZPL labels of one program with zpl-renderer-js (a ZPL interpreter of its own, compiled
// to WebAssembly), so the C++ tests can check what a Zebra printer would draw from our programs.
//
//   node zpl_render.js <program file (ISO-8859-1)> <output directory>
//
// Writes label-<n>.png per label into the directory and prints {"labels": <count>}; exit code 1 with
// the renderer's message on stderr when it refuses the program.
'use strict';

const fs = require('fs');
const path = require('path');

async function main() {
  const [programFile, outDir] = process.argv.slice(2);
  if (!programFile || !outDir) {
    process.stderr.write('usage: zpl_render.js <program file> <output directory>\n');
    process.exit(2);
  }
  const program = fs.readFileSync(programFile).toString('latin1');
  const {ready} = require('zpl-renderer-js');
  const {api} = await ready;
  // 400 × 240 dots at 8 dots per millimetre.
  const labels = await api.zplToBase64MultipleAsync(program, 50, 30, 8);
  labels.forEach((label, index) => {
    fs.writeFileSync(path.join(outDir, `label-${index}.png`), Buffer.from(label, 'base64'));
  });
  process.stdout.write(JSON.stringify({labels: labels.length}) + '\n');
  process.exit(0);
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + '\n');
  process.exit(1);
});
