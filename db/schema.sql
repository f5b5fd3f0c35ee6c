-- Every table, view and index of Halvo. Loaded into a fresh database by the tests and by scripts/run.

-- Oura: one row per calendar day. One JSON column per member of the stored day; the lists
-- `tag`, `session` and `workout` default to empty arrays for rows that another writer starts
-- (the rest-mode upsert writes only date, rest_mode, synced_at and day_finalized).
CREATE TABLE IF NOT EXISTS public.oura_data (
  date               date PRIMARY KEY,
  activity           jsonb,
  cardiovascular_age jsonb,
  readiness          jsonb,
  resilience         jsonb,
  sleep              jsonb,
  full_sleep         jsonb,
  spo2               jsonb,
  stress             jsonb,
  tag                jsonb NOT NULL DEFAULT '[]'::jsonb,
  heartrate          jsonb,
  rest_mode          jsonb,
  session            jsonb NOT NULL DEFAULT '[]'::jsonb,
  sleep_time         jsonb,
  vo2                jsonb,
  workout            jsonb NOT NULL DEFAULT '[]'::jsonb,
  created_at         timestamptz NOT NULL DEFAULT now(),
  synced_at          timestamptz NOT NULL DEFAULT now(),
  day_finalized      boolean NOT NULL DEFAULT false
);

-- Time tracking: one row per work session. An open session has no end_time.
CREATE TABLE IF NOT EXISTS timehalvo (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  workspace text NOT NULL,
  aspect text NOT NULL,
  start_time timestamptz NOT NULL,
  end_time timestamptz NULL,
  duration_seconds bigint GENERATED ALWAYS AS (trunc(extract(epoch FROM (end_time - start_time)))::bigint) STORED,
  notes text NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS timehalvo_open_idx ON timehalvo (created_at DESC) WHERE end_time IS NULL;
CREATE INDEX IF NOT EXISTS timehalvo_start_time_idx ON timehalvo (start_time);

-- Planning configuration: the capacity settings, one row per (category, key), the value as JSON.
-- A row with a deleted_at mark is ignored by the reader; saving the setting again clears the mark.
CREATE TABLE IF NOT EXISTS timehalvo_settings (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  category text NOT NULL,
  key text NOT NULL,
  value jsonb NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz NULL,
  CONSTRAINT timehalvo_settings_category_key_key UNIQUE (category, key)
);

-- Planning configuration: workspaces (parent_id null) and their aspects (parent_id the workspace's id),
-- an aspect's AspectConfig in settings. Readers take kind as kind::text. One workspace row per name
-- (so a save of an existing workspace, live or soft-deleted, meets a conflict and reuses its row) and
-- one aspect row per name under a workspace.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_type WHERE typname = 'workspace_item_kind') THEN
    CREATE TYPE workspace_item_kind AS ENUM ('workspace', 'aspect');
  END IF;
END
$$;
CREATE TABLE IF NOT EXISTS workspace_items (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  kind workspace_item_kind NOT NULL,
  parent_id uuid NULL REFERENCES workspace_items (id),
  name text NOT NULL,
  settings jsonb NOT NULL DEFAULT '{}'::jsonb,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz NULL,
  CONSTRAINT workspace_items_parent_by_kind CHECK ((kind = 'workspace') = (parent_id IS NULL))
);
CREATE UNIQUE INDEX IF NOT EXISTS workspace_items_workspace_name_idx ON workspace_items (name) WHERE kind = 'workspace';
CREATE UNIQUE INDEX IF NOT EXISTS workspace_items_aspect_name_idx ON workspace_items (parent_id, name) WHERE kind = 'aspect';

-- Frozen days of the step streak: a frozen day neither counts nor ends the streak. "auto" rows
-- come from the birthday rule, "manual" ones from the user; one row per date, source and reason.
CREATE TABLE IF NOT EXISTS public.freeze_days (
  date       date NOT NULL,
  source     text NOT NULL,
  reason     text,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX IF NOT EXISTS freeze_days_date_source_reason ON public.freeze_days (date, source, reason);
