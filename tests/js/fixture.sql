-- Tables the client tests drive; each script has tables of its own, so the
-- scripts may run side by side.

-- Read by select.test.js only.
CREATE TABLE js_fruits (
  id int PRIMARY KEY,
  name text NOT NULL,
  qty int,
  price numeric(6, 2),
  picked_at timestamptz,
  info jsonb,
  ripe boolean NOT NULL DEFAULT false
);
INSERT INTO js_fruits VALUES
  (1, 'apple',      3,    1.50, '2024-03-01T08:00:00Z', '{"color":"red","origin":{"country":"IT"}}', true),
  (2, 'Banana',     12,   0.25, '2024-03-02T08:00:00Z', '{"color":"yellow"}',                          false),
  (3, 'cherry',     NULL, 4.00, '2024-03-03T08:00:00Z', NULL,                                          true),
  (4, 'date fruit', 7,    2.75, NULL,                   '{"color":"brown"}',                           false),
  (5, 'elderberry', 0,    9.99, '2024-03-05T08:00:00Z', '{"color":"black"}',                           true);

-- Written by write.test.js.
CREATE TABLE js_notes (
  id serial PRIMARY KEY,
  title text NOT NULL UNIQUE,
  body text,
  done boolean NOT NULL DEFAULT false,
  rank int NOT NULL DEFAULT 10,
  created_at timestamptz NOT NULL DEFAULT '2024-01-01T00:00:00Z'
);
