// Runs Basic Pitch's own JavaScript (the published npm package, on TensorFlow.js's plain CPU
// backend) over mono float32 audio at 22,050 Hz, and writes the activations it gives for the
// whole of it: note, onset and contour, each frame by frame, as little-endian float32.
//
//   node reference.js <model folder> <audio.f32> <notes.f32> <onsets.f32> <contours.f32>
'use strict';

const fs = require('fs');
const path = require('path');
const tf = require('@tensorflow/tfjs');
const { BasicPitch } = require('@spotify/basic-pitch');

function toArrayBuffer(buffer) {
  return buffer.buffer.slice(buffer.byteOffset, buffer.byteOffset + buffer.byteLength);
}

// The graph model from files, without the Node.js bindings: model.json and its shards as the
// converter wrote them.
function loadModel(folder) {
  const json = JSON.parse(fs.readFileSync(path.join(folder, 'model.json'), 'utf8'));
  const weightSpecs = [];
  const shards = [];
  for (const group of json.weightsManifest) {
    weightSpecs.push(...group.weights);
    for (const shard of group.paths) {
      shards.push(fs.readFileSync(path.join(folder, shard)));
    }
  }
  return tf.loadGraphModel({
    load: async () => ({
      modelTopology: json.modelTopology,
      format: json.format,
      generatedBy: json.generatedBy,
      convertedBy: json.convertedBy,
      signature: json.signature,
      weightSpecs,
      weightData: toArrayBuffer(Buffer.concat(shards)),
    }),
  });
}

function writeRows(file, rows) {
  const width = rows.length > 0 ? rows[0].length : 0;
  const values = new Float32Array(rows.length * width);
  rows.forEach((row, i) => values.set(row, i * width));
  fs.writeFileSync(file, Buffer.from(values.buffer));
}

async function main() {
  const [folder, audioFile, notesFile, onsetsFile, contoursFile] = process.argv.slice(2);
  if (!contoursFile) {
    throw new Error('usage: reference.js <model folder> <audio.f32> <notes> <onsets> <contours>');
  }
  await tf.setBackend('cpu');
  const audio = new Float32Array(toArrayBuffer(fs.readFileSync(audioFile)));
  const notes = [];
  const onsets = [];
  const contours = [];
  const basicPitch = new BasicPitch(loadModel(folder));
  await basicPitch.evaluateModel(
    audio,
    (f, o, c) => {
      notes.push(...f);
      onsets.push(...o);
      contours.push(...c);
    },
    () => {},
  );
  writeRows(notesFile, notes);
  writeRows(onsetsFile, onsets);
  writeRows(contoursFile, contours);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
