// Writing with the published PostgREST client: insert, upsert, update and
// delete, with the answers PostgREST documents.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { rest } = require('./common');

const db = rest();
const notes = () => db.from('js_notes');
const titles = async (filter = (q) => q) => {
  const { data, error } = await filter(notes().select('title')).order('title');
  assert.equal(error, null);
  return data.map((r) => r.title);
};

test('insert', async () => {
  const plain = await notes().insert({ title: 'plain' });
  assert.equal(plain.error, null);
  assert.equal(plain.status, 201);
  assert.equal(plain.data, null, 'return=minimal answers no rows');

  const rep = await notes().insert({ title: 'shown', body: 'b' }).select('title, body, done, rank');
  assert.equal(rep.status, 201);
  assert.deepEqual(rep.data, [{ title: 'shown', body: 'b', done: false, rank: 10 }]);

  const one = await notes().insert({ title: 'single' }).select('title').single();
  assert.equal(one.error, null);
  assert.deepEqual(one.data, { title: 'single' });

  const bulk = await notes()
    .insert([{ title: 'bulk 1', done: true }, { title: 'bulk 2', rank: 3 }], { defaultToNull: false, count: 'exact' })
    .select('title, done, rank');
  assert.equal(bulk.error, null);
  assert.equal(bulk.count, 2);
  assert.deepEqual(bulk.data, [
    { title: 'bulk 1', done: true, rank: 10 },
    { title: 'bulk 2', done: false, rank: 3 },
  ]);

  const nulls = await notes().insert([{ title: 'n 1', done: true }, { title: 'n 2', rank: 3 }]);
  assert.equal(nulls.status, 400, 'missing keys are NULL unless defaults are asked for');
  assert.equal(nulls.error.code, '23502');

  const two = await notes().insert([{ title: 'two 1' }, { title: 'two 2' }]).select().single();
  assert.equal(two.status, 406);
  assert.equal(two.error.code, 'PGRST116');
  assert.deepEqual(await titles((q) => q.like('title', 'two%')), [], 'rolled back');

  const dup = await notes().insert({ title: 'plain' });
  assert.equal(dup.status, 409);
  assert.equal(dup.error.code, '23505');
  assert.equal(dup.error.message, 'duplicate key value violates unique constraint "js_notes_title_key"');

  const unknown = await notes().insert({ title: 'x', nope: 1 });
  assert.equal(unknown.status, 400);
  assert.equal(unknown.error.code, 'PGRST204');
});

test('upsert', async () => {
  await notes().insert([{ title: 'up a', body: 'old' }, { title: 'up b', body: 'old' }]);
  const merged = await notes()
    .upsert([{ title: 'up a', body: 'new' }, { title: 'up c', body: 'new' }], { onConflict: 'title' })
    .select('title, body');
  assert.equal(merged.error, null);
  assert.deepEqual(
    merged.data.sort((a, b) => a.title.localeCompare(b.title)),
    [{ title: 'up a', body: 'new' }, { title: 'up c', body: 'new' }],
  );

  const ignored = await notes()
    .upsert({ title: 'up b', body: 'ignored' }, { onConflict: 'title', ignoreDuplicates: true })
    .select('title');
  assert.equal(ignored.error, null);
  assert.deepEqual(ignored.data, []);
  const { data } = await notes().select('title, body').like('title', 'up%').order('title');
  assert.deepEqual(data, [
    { title: 'up a', body: 'new' },
    { title: 'up b', body: 'old' },
    { title: 'up c', body: 'new' },
  ]);
});

test('update', async () => {
  await notes().insert([{ title: 'ed 1' }, { title: 'ed 2' }, { title: 'ed 3' }]);
  const plain = await notes().update({ done: true }).eq('title', 'ed 1');
  assert.equal(plain.error, null);
  assert.equal(plain.status, 204);

  const rep = await notes().update({ rank: 1 }, { count: 'exact' }).in('title', ['ed 2', 'ed 3']).select('title, rank');
  assert.equal(rep.status, 200);
  assert.equal(rep.count, 2);
  assert.deepEqual(rep.data.map((r) => r.rank), [1, 1]);

  const one = await notes().update({ body: 'only' }).eq('title', 'ed 1').select('title, body, done').single();
  assert.deepEqual(one.data, { title: 'ed 1', body: 'only', done: true });

  const many = await notes().update({ body: 'many' }).like('title', 'ed%').select().single();
  assert.equal(many.status, 406);
  const { data } = await notes().select('body').like('title', 'ed%').eq('body', 'many');
  assert.deepEqual(data, [], 'rolled back');

  const none = await notes().update({ body: 'x' }).eq('title', 'nobody').select();
  assert.deepEqual(none.data, []);
});

test('delete', async () => {
  await notes().insert([{ title: 'del 1' }, { title: 'del 2' }, { title: 'del 3' }]);
  const plain = await notes().delete().eq('title', 'del 1');
  assert.equal(plain.status, 204);
  const rep = await notes().delete({ count: 'exact' }).in('title', ['del 2', 'del 3']).select('title');
  assert.equal(rep.status, 200);
  assert.equal(rep.count, 2);
  assert.deepEqual(rep.data.map((r) => r.title).sort(), ['del 2', 'del 3']);
  assert.deepEqual(await titles((q) => q.like('title', 'del%')), []);
});
