#!/usr/bin/env node
// The web-map tile that holds each point, by @mapbox/tilebelt, so the C++ tests can check their own
// Web Mercator tiling against a well-used one.
//
//   node point_to_tile.mjs < points.json
//
// Input: [[lon, lat, zoom], ...]; output: [[x, y], ...] in the same order.
import {pointToTile} from '@mapbox/tilebelt';

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  const points = JSON.parse(input);
  const tiles = points.map(([lon, lat, zoom]) => pointToTile(lon, lat, zoom).slice(0, 2));
  process.stdout.write(JSON.stringify(tiles));
});
