#!/usr/bin/env node
// Web Mercator pixels, points and tile boxes by @mapbox/sphericalmercator, so the C++ tests can
// check the map's own projection against a well-used one.
//
//   node spherical_mercator.mjs < queries.json
//
// Input: {"px": [[lon, lat, zoom], ...], "ll": [[x, y, zoom], ...], "bbox": [[x, y, zoom], ...]};
// output: the same keys with [x, y], [lon, lat] and [minX, minY, maxX, maxY] (EPSG:3857 metres,
// row 0 at the north) in the same order.
import {SphericalMercator} from '@mapbox/sphericalmercator';

const mercator = new SphericalMercator({size: 256});
let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  const q = JSON.parse(input);
  const out = {
    px: (q.px || []).map(([lon, lat, zoom]) => mercator.px([lon, lat], zoom)),
    ll: (q.ll || []).map(([x, y, zoom]) => mercator.ll([x, y], zoom)),
    bbox: (q.bbox || []).map(([x, y, zoom]) => mercator.bbox(x, y, zoom, false, '900913')),
  };
  process.stdout.write(JSON.stringify(out));
});
