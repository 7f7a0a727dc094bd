#!/usr/bin/env node
// Answers for each pair of segments whether they intersect, by robust-segment-intersect (exact
// orientation predicates), so the C++ tests can check their own test against a proven one.
//
//   node segment_intersect.js < pairs.json
//
// Input: [[ax, ay, bx, by, cx, cy, dx, dy], ...]; output: [true, false, ...] in the same order.
'use strict';

const intersect = require('robust-segment-intersect');

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  const pairs = JSON.parse(input);
  const answers = pairs.map((p) => intersect([p[0], p[1]], [p[2], p[3]], [p[4], p[5]], [p[6], p[7]]));
  process.stdout.write(JSON.stringify(answers));
});
