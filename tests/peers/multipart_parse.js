#!/usr/bin/env node
// Parses one multipart/form-data body with busboy and prints its parts as JSON, so the C++ tests can
// check the bodies the client builds against a widely used parser rather than against their own.
//
//   node multipart_parse.js '<Content-Type header value>' [body file]   (the body on stdin without a file)
//
// Output: {"fields": [{"name", "value"}], "files": [{"name", "filename", "mimeType", "size", "sha256",
// "base64"}]} in the order the parts appear; exit code 1 with the parser's message on stderr when the
// body does not parse.
'use strict';

const fs = require('fs');
const crypto = require('crypto');
const busboy = require('busboy');

const contentType = process.argv[2];
if (!contentType) {
  process.stderr.write('usage: multipart_parse.js <content-type> [body file]\n');
  process.exit(2);
}
const input = process.argv[3] ? fs.createReadStream(process.argv[3]) : process.stdin;

let parser;
try {
  parser = busboy({
    headers: {'content-type': contentType},
    defParamCharset: 'utf8',
    limits: {fieldSize: 16 * 1024 * 1024},
  });
} catch (error) {
  process.stderr.write(String(error.message || error) + '\n');
  process.exit(1);
}

const fields = [];
const files = [];
let failed = false;
const fail = (error) => {
  if (failed) return;
  failed = true;
  process.stderr.write(String((error && error.message) || error) + '\n');
  process.exit(1);
};

parser.on('field', (name, value, info) => {
  if (info.valueTruncated || info.nameTruncated) fail('field ' + name + ' truncated');
  fields.push({name, value});
});
parser.on('file', (name, stream, info) => {
  const hash = crypto.createHash('sha256');
  const chunks = [];
  let size = 0;
  stream.on('data', (chunk) => {
    hash.update(chunk);
    size += chunk.length;
    if (size <= 1024 * 1024) chunks.push(chunk);
  });
  stream.on('limit', () => fail('file ' + name + ' truncated'));
  stream.on('end', () => {
    files.push({
      name,
      filename: info.filename === undefined ? null : info.filename,
      mimeType: info.mimeType,
      size,
      sha256: hash.digest('hex'),
      base64: size <= 1024 * 1024 ? Buffer.concat(chunks).toString('base64') : null,
    });
  });
});
parser.on('error', fail);
parser.on('close', () => {
  if (!failed) process.stdout.write(JSON.stringify({fields, files}) + '\n');
});
input.on('error', fail);
input.pipe(parser);
