// Reading with the published PostgREST client: select, filters, order,
// range, count and single, with the answers PostgREST documents.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { rest } = require('./common');

const db = rest();
const names = (data) => data.map((r) => r.name);

test('select columns, renames, casts and JSON paths', async () => {
  const { data, error, status } = await db
    .from('js_fruits')
    .select('name, amount:qty, price::text, color:info->>color, country:info->origin->>country')
    .eq('id', 1);
  assert.equal(error, null);
  assert.equal(status, 200);
  assert.deepEqual(data, [{ name: 'apple', amount: 3, price: '1.50', color: 'red', country: 'IT' }]);

  const all = await db.from('js_fruits').select().eq('id', 2);
  assert.deepEqual(Object.keys(all.data[0]), ['id', 'name', 'qty', 'price', 'picked_at', 'info', 'ripe']);
  assert.equal(all.data[0].picked_at, '2024-03-02T08:00:00+00:00');
  assert.equal(all.data[0].price, 0.25);
});

test('filters', async () => {
  const cases = [
    [(q) => q.eq('name', 'apple'), ['apple']],
    [(q) => q.neq('ripe', true), ['Banana', 'date fruit']],
    [(q) => q.gt('qty', 3), ['Banana', 'date fruit']],
    [(q) => q.gte('qty', 3).lt('qty', 12), ['apple', 'date fruit']],
    [(q) => q.lte('price', 1.5), ['apple', 'Banana']],
    [(q) => q.like('name', '%rr%'), ['cherry', 'elderberry']],
    [(q) => q.ilike('name', 'b%'), ['Banana']],
    [(q) => q.is('qty', null), ['cherry']],
    [(q) => q.not('picked_at', 'is', null).lt('picked_at', '2024-03-03T00:00:00Z'), ['apple', 'Banana']],
    [(q) => q.in('name', ['apple', 'date fruit', 'none']), ['apple', 'date fruit']],
    [(q) => q.in('price', [1.5, 4]), ['apple', 'cherry']],
    [(q) => q.in('picked_at', ['2024-03-01T08:00:00Z', '2024-03-05 09:00:00+01']), ['apple', 'elderberry']],
    [(q) => q.not('id', 'in', '(1,2,3)'), ['date fruit', 'elderberry']],
    [(q) => q.or('qty.eq.0,name.eq.cherry'), ['cherry', 'elderberry']],
    [(q) => q.or('ripe.is.false,and(qty.gt.1,qty.lt.5)'), ['apple', 'Banana', 'date fruit']],
    [(q) => q.filter('info->>color', 'eq', 'yellow'), ['Banana']],
    [(q) => q.match({ ripe: true, qty: 3 }), ['apple']],
    [(q) => q.eq('name', "it's; DROP TABLE js_fruits"), []],
  ];
  for (const [filter, expected] of cases) {
    const { data, error } = await filter(db.from('js_fruits').select('name')).order('id');
    assert.equal(error, null, String(filter));
    assert.deepEqual(names(data), expected, String(filter));
  }
});

test('order', async () => {
  const desc = await db.from('js_fruits').select('name').order('price', { ascending: false });
  assert.deepEqual(names(desc.data), ['elderberry', 'cherry', 'date fruit', 'apple', 'Banana']);
  const nulls = await db.from('js_fruits').select('name').order('qty', { ascending: true, nullsFirst: true }).limit(2);
  assert.deepEqual(names(nulls.data), ['cherry', 'elderberry']);
  const two = await db.from('js_fruits').select('name').order('ripe').order('name', { ascending: false });
  assert.deepEqual(names(two.data), ['date fruit', 'Banana', 'elderberry', 'cherry', 'apple']);
  const json = await db.from('js_fruits').select('name').not('info', 'is', null).order('info->>color');
  assert.deepEqual(names(json.data), ['elderberry', 'date fruit', 'apple', 'Banana']);
});

test('range and limit', async () => {
  const first = await db.from('js_fruits').select('id').order('id').range(0, 1);
  assert.deepEqual(first.data, [{ id: 1 }, { id: 2 }]);
  const next = await db.from('js_fruits').select('id').order('id').range(2, 3);
  assert.deepEqual(next.data, [{ id: 3 }, { id: 4 }]);
  const past = await db.from('js_fruits').select('id').order('id').range(10, 19);
  assert.equal(past.error, null);
  assert.deepEqual(past.data, []);
  const limited = await db.from('js_fruits').select('id').order('id', { ascending: false }).limit(2);
  assert.deepEqual(limited.data, [{ id: 5 }, { id: 4 }]);
});

test('count', async () => {
  const exact = await db.from('js_fruits').select('id', { count: 'exact' }).order('id').range(0, 1);
  assert.equal(exact.error, null);
  assert.equal(exact.count, 5);
  assert.equal(exact.status, 206);
  assert.equal(exact.data.length, 2);

  const filtered = await db.from('js_fruits').select('*', { count: 'exact' }).eq('ripe', true);
  assert.equal(filtered.count, 3);
  assert.equal(filtered.status, 200);

  const head = await db.from('js_fruits').select('*', { count: 'exact', head: true }).gt('qty', 1);
  assert.equal(head.error, null);
  assert.equal(head.count, 3);
  assert.equal(head.data, null);

  const beyond = await db.from('js_fruits').select('id', { count: 'exact' }).range(10, 19);
  assert.equal(beyond.status, 416);
  assert.equal(beyond.error.code, 'PGRST103');

  const none = await db.from('js_fruits').select('id');
  assert.equal(none.count, null, 'no count unless asked for');
});

test('single and maybeSingle', async () => {
  const one = await db.from('js_fruits').select('name').eq('id', 3).single();
  assert.equal(one.error, null);
  assert.deepEqual(one.data, { name: 'cherry' });

  const many = await db.from('js_fruits').select('name').single();
  assert.equal(many.status, 406);
  assert.equal(many.error.code, 'PGRST116');
  assert.equal(many.data, null);

  const maybe = await db.from('js_fruits').select('name').eq('id', 99).maybeSingle();
  assert.equal(maybe.error, null);
  assert.equal(maybe.data, null);
});

test('errors answer PostgREST error bodies', async () => {
  const col = await db.from('js_fruits').select('nope');
  assert.equal(col.status, 400);
  assert.equal(col.error.code, '42703');
  const table = await db.from('js_nothing').select();
  assert.equal(table.status, 404);
  assert.equal(table.error.code, 'PGRST205');
  const nul = await db.from('js_fruits').select('name').eq('name', 'apple\u0000x');
  assert.equal(nul.status, 400);
});
