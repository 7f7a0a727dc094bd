#!/usr/bin/env node
// h3-js's side of bench/h3_bench: the same points to resolution-10 cell texts, then the outline of
// each of those cells, timing its own loops only.
//
//   node h3_bench.mjs < points.json      ([[lat, lng], ...] in degrees)
//
// Output: {"cellNs": ns per point, "boundaryNs": ns per cell, "cells": number of distinct cells}.
import * as h3 from 'h3-js';

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  const points = JSON.parse(input);
  const cells = new Array(points.length);
  // A warm-up pass, so the timed one meets compiled code.
  for (let n = 0; n < Math.min(points.length, 20000); n++) h3.latLngToCell(points[n][0], points[n][1], 10);
  let start = process.hrtime.bigint();
  for (let n = 0; n < points.length; n++) cells[n] = h3.latLngToCell(points[n][0], points[n][1], 10);
  const cellNs = Number(process.hrtime.bigint() - start) / points.length;
  let vertices = 0;
  start = process.hrtime.bigint();
  for (let n = 0; n < cells.length; n++) vertices += h3.cellToBoundary(cells[n]).length;
  const boundaryNs = Number(process.hrtime.bigint() - start) / cells.length;
  process.stdout.write(JSON.stringify({cellNs, boundaryNs, cells: new Set(cells).size, vertices}));
});
