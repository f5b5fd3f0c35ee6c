// The object storage with the published storage client: upload (raw and as
// a form), update, download, exists, public URLs and removal.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { storage } = require('./common');

const bucket = storage().from('js-files');

test('upload, download, update and public URL', async () => {
  const up = await bucket.upload('notes/a b.txt', Buffer.from('first'), { contentType: 'text/plain' });
  assert.equal(up.error, null);
  assert.equal(up.data.path, 'notes/a b.txt');
  assert.equal(up.data.fullPath, 'js-files/notes/a b.txt');

  const down = await bucket.download('notes/a b.txt');
  assert.equal(down.error, null);
  assert.equal(await down.data.text(), 'first');
  assert.match(down.data.type, /^text\/plain/);

  const again = await bucket.upload('notes/a b.txt', Buffer.from('second'));
  assert.notEqual(again.error, null, 'an existing name is refused without upsert');
  assert.equal(again.error.status ?? again.error.statusCode, 409);

  const upsert = await bucket.upload('notes/a b.txt', Buffer.from('third'), { upsert: true, contentType: 'text/plain' });
  assert.equal(upsert.error, null);
  const upd = await bucket.update('notes/a b.txt', Buffer.from('fourth'), { contentType: 'text/plain' });
  assert.equal(upd.error, null);

  const { data } = bucket.getPublicUrl('notes/a b.txt');
  const res = await fetch(data.publicUrl);
  assert.equal(res.status, 200);
  assert.equal(await res.text(), 'fourth');

  assert.equal((await bucket.exists('notes/a b.txt')).data, true);
  assert.equal((await bucket.exists('notes/none.txt')).data, false);
});

test('a Blob goes up as a form and only the file is stored', async () => {
  const blob = new Blob(['{"a":1}'], { type: 'application/json' });
  const up = await bucket.upload('form/data.json', blob);
  assert.equal(up.error, null);
  const down = await bucket.download('form/data.json');
  assert.equal(await down.data.text(), '{"a":1}');
  assert.match(down.data.type, /^application\/json/);
});

test('remove several objects at once', async () => {
  for (const name of ['rm/1.txt', 'rm/2.txt', 'rm/keep.txt']) {
    assert.equal((await bucket.upload(name, Buffer.from(name), { contentType: 'text/plain' })).error, null);
  }
  const removed = await bucket.remove(['rm/1.txt', 'rm/2.txt', 'rm/missing.txt']);
  assert.equal(removed.error, null);
  assert.deepEqual(removed.data.map((o) => o.name).sort(), ['rm/1.txt', 'rm/2.txt']);
  assert.equal((await bucket.download('rm/1.txt')).error.status ?? 404, 404);
  assert.equal(await (await bucket.download('rm/keep.txt')).data.text(), 'rm/keep.txt');
});

test('bucket names that climb are refused', async () => {
  for (const name of ['..', '.']) {
    const up = await storage().from(name).upload('x.txt', Buffer.from('x'), { contentType: 'text/plain' });
    assert.notEqual(up.error, null, name);
    const rm = await storage().from(name).remove(['x.txt']);
    assert.notEqual(rm.error, null, name);
  }
});
