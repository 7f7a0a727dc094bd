#!/usr/bin/env node
// The ESC/POS commands of @point-of-sale/receipt-printer-encoder that an event receipt uses, as hex,
// so the C++ tests can compare our receipt's commands with a widely used encoder's.
//
//   node receipt_encode.js <QR data>
//
// Prints {"initialize", "center", "left", "boldOn", "boldOff", "doubleSize", "normalSize", "qr"}:
// each the bytes of that one command (the QR code: its five GS ( k blocks).
'use strict';

const Encoder = require('@point-of-sale/receipt-printer-encoder');

const data = process.argv[2];
if (!data) {
  process.stderr.write('usage: receipt_encode.js <QR data>\n');
  process.exit(2);
}
const encoder = () => new Encoder({language: 'esc-pos', columns: 32, newline: '\n'});
const hex = (bytes) => Buffer.from(bytes).toString('hex');
const qrOptions = {model: 2, size: 6, errorlevel: 'm'};

// The encoder writes commands around its own text; the pieces below are cut out of known outputs.
const initialize = hex(encoder().initialize().encode()).slice(0, 4);  // ESC @ (then its own font set-up)
const centred = hex(encoder().align('center').qrcode(data, qrOptions).encode());
const bold = hex(encoder().bold(true).text('A').bold(false).encode());
const size = hex(encoder().width(2).height(2).text('A').width(1).height(1).encode());
const qr = hex(encoder().qrcode(data, qrOptions).encode()).replace(/0a$/, '');

process.stdout.write(JSON.stringify({
  initialize,
  center: centred.slice(0, 6),
  left: centred.slice(-6),
  boldOn: bold.slice(0, 6),
  boldOff: bold.slice(-8, -2),
  doubleSize: size.slice(0, 6),
  normalSize: size.slice(-8, -2),
  qr,
}) + '\n');
