#!/usr/bin/env node
// Ellipsoidal distances by geodesy's Vincenty (WGS-84), so the C++ tests can check the trails'
// own segment lengths against a well-used implementation.
//
//   node vincenty_distance.mjs < pairs.json
//
// Input: [[lat1, lon1, lat2, lon2], ...]; output: [metres, ...] (to the millimetre) in the same order.
import LatLon from 'geodesy/latlon-ellipsoidal-vincenty.js';

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  const pairs = JSON.parse(input);
  const out = pairs.map(([lat1, lon1, lat2, lon2]) => new LatLon(lat1, lon1).distanceTo(new LatLon(lat2, lon2)));
  process.stdout.write(JSON.stringify(out));
});
