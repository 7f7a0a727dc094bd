#!/usr/bin/env node
// Converts colours from HSL to RGB with color-convert, so the C++ tests can check the game's own
// conversion against a widely used one.
//
//   node hsl_rgb.mjs < colours.json
//
// Reads a JSON list of [hue 0–360, saturation 0–100, lightness 0–100] and prints the JSON list of
// [red, green, blue], each rounded to 0–255.
import convert from 'color-convert';
import {readFileSync} from 'node:fs';

const colours = JSON.parse(readFileSync(0, 'utf8'));
process.stdout.write(JSON.stringify(colours.map((hsl) => convert.hsl.rgb(hsl))) + '\n');
