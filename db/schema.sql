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

-- Roadmap: modules are plain names that group items; an item names its module as text (not a
-- reference, so an item outlives its module). type, status and the three score levels are kept as
-- text and read case-insensitively where the reader allows it. updated_at follows every change.
CREATE TABLE IF NOT EXISTS roadmap_modules (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL UNIQUE,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS roadmap_items (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  type text NOT NULL,
  module text NOT NULL,
  title text NOT NULL,
  description text NOT NULL DEFAULT '',
  status text NOT NULL DEFAULT 'open',
  priority text NULL,
  effort_estimate text NULL,
  impact_score text NULL,
  tags text[] NULL,
  linked_to text[] NULL,
  progress smallint NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE OR REPLACE FUNCTION roadmap_items_touch() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.updated_at := now();
  RETURN NEW;
END
$$;
CREATE OR REPLACE TRIGGER roadmap_items_touch BEFORE UPDATE ON roadmap_items
  FOR EACH ROW EXECUTE FUNCTION roadmap_items_touch();

-- Routine sessions (morning and evening), one row per session: the row is
-- rewritten after every change and deleted when a session is stopped; the
-- clean-up of duplicate active rows sets completed_at.
CREATE TABLE IF NOT EXISTS sessions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  session_type text NOT NULL,
  state text NOT NULL,
  current_step text NULL,
  completed_steps jsonb NOT NULL DEFAULT '[]'::jsonb,
  start_time timestamptz NOT NULL,
  end_time timestamptz NULL,
  duration_seconds integer NULL,
  completed_at timestamptz NULL
);
CREATE INDEX IF NOT EXISTS sessions_state_start ON sessions (state, start_time DESC);
-- What the user gave during a step; session_id is the session's id as text,
-- without a key to sessions, since inputs outlive a stopped session's row.
CREATE TABLE IF NOT EXISTS session_inputs (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  session_id text NOT NULL,
  step text NOT NULL,
  input_type text NOT NULL,
  value text NOT NULL,
  meta jsonb NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS session_inputs_session ON session_inputs (session_id, created_at);

-- Withings: one body-composition measurement per calendar date, written by the upload, which
-- replaces the whole row of a date it meets again. The view adds the shares of the weight; a body
-- mass index needs a height, which is not stored, so `bmi` stays NULL.
CREATE TABLE IF NOT EXISTS withings_measurements (
  id                    bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  measurement_date      date NOT NULL UNIQUE,
  measurement_timestamp timestamptz NOT NULL,
  weight_kg             double precision,
  body_fat_percent      double precision,
  fat_free_mass_kg      double precision,
  fat_mass_kg           double precision,
  muscle_mass_kg        double precision,
  body_water_kg         double precision,
  bone_mass_kg          double precision,
  visceral_fat          double precision,
  basal_metabolic_rate  integer,
  device_id             text,
  withings_user_id      text,
  raw_data              jsonb,
  created_at            timestamptz NOT NULL DEFAULT now(),
  updated_at            timestamptz NOT NULL DEFAULT now()
);
CREATE OR REPLACE VIEW withings_measurements_view AS
SELECT id, measurement_date, measurement_timestamp, weight_kg, body_fat_percent, fat_free_mass_kg, fat_mass_kg,
       muscle_mass_kg, body_water_kg,
       CASE WHEN weight_kg > 0 THEN body_water_kg / weight_kg * 100 END AS body_water_percent,
       bone_mass_kg, visceral_fat, basal_metabolic_rate,
       CASE WHEN weight_kg > 0 THEN fat_free_mass_kg / weight_kg * 100 END AS fat_free_mass_percent,
       NULL::double precision AS bmi,
       device_id, withings_user_id, raw_data, created_at, updated_at
FROM withings_measurements;
-- Yazio nutrition: one row of daily totals per calendar date (the upsert's conflict target).
CREATE TABLE IF NOT EXISTS yazio_nutrition (
  id             uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  date           date NOT NULL UNIQUE,
  total_calories numeric NOT NULL,
  protein        numeric NOT NULL,
  fat            numeric NOT NULL,
  carbs          numeric NOT NULL,
  created_at     timestamptz NOT NULL DEFAULT now(),
  updated_at     timestamptz NOT NULL DEFAULT now()
);
-- The daily journal: the morning half (gratitude items, wish, affirmation) and
-- the evening half (good deed, lesson, amazing things). Several rows may carry
-- one date; the program keeps to one per date.
CREATE TABLE IF NOT EXISTS journal_entries (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  date date NOT NULL,
  gratitude_items jsonb NOT NULL DEFAULT '[]'::jsonb,
  would_be_great_if text NULL,
  daily_affirmation text NULL,
  good_deed text NULL,
  learned_today text NULL,
  amazing_things text NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS journal_entries_date ON journal_entries (date DESC);
-- The morning and evening affirmations of the routine.
CREATE TABLE IF NOT EXISTS affirmations (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  text text NOT NULL,
  affirmation_type text NOT NULL CHECK (affirmation_type IN ('Morning', 'Evening')),
  is_active boolean NOT NULL DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS affirmations_type ON affirmations (affirmation_type, is_active);
-- Frozen days of the step streak: a frozen day neither counts nor ends the streak. "auto" rows
-- come from the birthday rule, "manual" ones from the user; one row per date, source and reason.
CREATE TABLE IF NOT EXISTS public.freeze_days (
  date       date NOT NULL,
  source     text NOT NULL,
  reason     text,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX IF NOT EXISTS freeze_days_date_source_reason ON public.freeze_days (date, source, reason);
