// What every client test script shares: the clients pointed at the server
// run.sh started, with its key.
'use strict';
const { PostgrestClient } = require('@supabase/postgrest-js');
const { StorageClient } = require('@supabase/storage-js');

const url = process.env.HALVO_REST_URL;
const key = process.env.HALVO_REST_KEY;
if (!url || !key) throw new Error('run these scripts through tests/js/run.sh');

const headers = { apikey: key, Authorization: `Bearer ${key}` };

module.exports = {
  url,
  key,
  rest: () => new PostgrestClient(`${url}/rest/v1`, { headers }),
  storage: () => new StorageClient(`${url}/storage/v1`, headers),
};
