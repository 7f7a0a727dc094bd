#!/usr/bin/env node
// Cells, centres and outlines by h3-js, so the C++ tests can check our own H3 grid against it.
//
//   node h3_cells.mjs < request.json
//
// Input: {"points": [[lat, lng], ...], "indexes": ["8a...", ...]} in degrees.
// Output, one line per point: the cell texts at resolutions 0, 10 and 15, then the resolution-10
// cell's centre (lat lng) and its outline (the vertex count, then lat lng of each); then one line
// per index: isValidCell as 1 or 0 and cellToLatLng's error code (0 when it gave a centre).
import * as h3 from 'h3-js';

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  const {points, indexes} = JSON.parse(input);
  const out = [];
  for (const [lat, lng] of points) {
    const cell = h3.latLngToCell(lat, lng, 10);
    const line = [h3.latLngToCell(lat, lng, 0), cell, h3.latLngToCell(lat, lng, 15),
                  ...h3.cellToLatLng(cell)];
    const boundary = h3.cellToBoundary(cell);
    line.push(boundary.length);
    for (const vertex of boundary) line.push(...vertex);
    out.push(line.join(' '));
  }
  for (const index of indexes) {
    let code = 0;
    try {
      h3.cellToLatLng(index);
    } catch (e) {
      code = e.code ?? -1;
    }
    out.push(`${h3.isValidCell(index) ? 1 : 0} ${code}`);
  }
  process.stdout.write(out.join('\n') + '\n');
});
