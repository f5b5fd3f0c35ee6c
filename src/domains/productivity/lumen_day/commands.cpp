// The rows of the routine room: the session commands, the session inputs and
// the look back over the stored sessions; the journal, the affirmations and
// the media.
#include "domains/productivity/lumen_day/commands/affirmation_handlers.h"
#include "domains/productivity/lumen_day/commands/input_handlers.h"
#include "domains/productivity/lumen_day/commands/journal_handlers.h"
#include "domains/productivity/lumen_day/commands/media_handlers.h"
#include "domains/productivity/lumen_day/commands/review_handlers.h"
#include "domains/productivity/lumen_day/commands/session_handlers.h"
#include "domains/productivity/lumen_day/register.h"
#include "domains/productivity/lumen_day/subsystem.h"
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::lumen_day {

// Fills the dispatcher with the commands of two rooms. The strings in braces pair by position with
// the handler's parameters, not by their C++ names: update_affirmation takes its third parameter,
// `text`, from "newText". Outside, where a handler wants it, is passed to handle first and has no
// string. Renaming a string changes what the caller must send, and reordering the strings binds
// them to other parameters.
void register_routine_commands(shell::Dispatcher& d, const Outside& outside) {
  shell::Room room(d, kRoutineSessions);
  // The lambda fixes the session type, so morning and evening share start_routine_session. Its App
  // parameter is unused but holds the place that "app" has in the list.
  room.async("start_morning_session", shell::handle(outside, [](const Outside& o, shell::Managed<SessionManager> m, shell::App&) { return start_routine_session(o, m, SessionType::Morning); }, {"sessionManager", "app"}));
  room.async("start_evening_session", shell::handle(outside, [](const Outside& o, shell::Managed<SessionManager> m, shell::App&) { return start_routine_session(o, m, SessionType::Evening); }, {"sessionManager", "app"}));
  room.async("complete_step", shell::handle(outside, &complete_step, {"sessionManager", "app", "step"}));
  room.async("finish_session", shell::handle(outside, &finish_session, {"sessionManager", "app"}));
  room.async("stop_session", shell::handle(outside, &stop_session, {"sessionManager", "app"}));
  // Pause and resume are one operation, set_session_state, with the target state fixed here
  // instead of being sent by the caller.
  room.async("pause_session", shell::handle(outside, [](const Outside& o, shell::Managed<SessionManager> m, shell::App&) { return set_session_state(o, m, SessionState::Paused); }, {"sessionManager", "app"}));
  room.async("resume_session", shell::handle(outside, [](const Outside& o, shell::Managed<SessionManager> m, shell::App&) { return set_session_state(o, m, SessionState::Active); }, {"sessionManager", "app"}));
  // This command and the three after it are bound without Outside and get just the session
  // manager, so no HTTP client is handed to them.
  room.async("get_current_session", shell::handle(&get_current_session, {"sessionManager"}));
  room.async("get_session_status", shell::handle(&get_session_status, {"sessionManager"}));
  room.async("get_session_progress", shell::handle(&get_session_progress, {"sessionManager"}));
  room.async("get_session_duration", shell::handle(&get_session_duration, {"sessionManager"}));
  // Bound to Outside and "app" but not to the session manager; load_active_session on the next row
  // gets all three.
  room.async("has_active_session", shell::handle(outside, &has_active_session, {"app"}));
  room.async("load_active_session", shell::handle(outside, &load_active_session, {"sessionManager", "app"}));
  // The list of strings is left out because the handler takes nothing but Outside.
  room.async("debug_session_type", shell::handle(outside, &debug_session_type));

  // Both input commands refuse a session id that is no UUID before they build a database client.
  // The save carries the id inside `input`, the read takes it as `sessionId`.
  room.async("save_session_input_cmd", shell::handle(outside, &save_session_input_cmd, {"app", "input"}));
  room.async("get_session_inputs_cmd", shell::handle(outside, &get_session_inputs_cmd, {"app", "sessionId"}));

  // The four look-back commands are handed Outside but no session manager, so they cannot change a
  // running session through it.
  room.async("get_daily_session_summaries", shell::handle(outside, &get_daily_session_summaries, {"app"}));
  room.async("get_session_streak", shell::handle(outside, &get_session_streak, {"app"}));
  room.async("get_dashboard_stats", shell::handle(outside, &get_dashboard_stats, {"app"}));
  room.async("cleanup_duplicate_sessions", shell::handle(outside, &cleanup_duplicate_sessions, {"app"}));

  // Their services come from the state registry (`journalService`, `affirmationService`, `supabase`).
  shell::Room journal(d, kJournalAndMedia);
  journal.async("create_journal_entry", shell::handle(&create_journal_entry, {"journalService", "date"}));
  journal.async("update_journal_entry", shell::handle(&update_journal_entry, {"journalService", "request"}));
  journal.async("delete_journal_entry", shell::handle(&delete_journal_entry, {"journalService", "id"}));
  journal.async("get_journal_entry_by_date", shell::handle(&get_journal_entry_by_date, {"journalService", "date"}));
  journal.async("get_todays_journal_entry", shell::handle(&get_todays_journal_entry, {"journalService"}));
  // The handler's parameter is an unsigned 64-bit number, so a negative limit has no value it
  // could stand for.
  journal.async("get_recent_journal_entries", shell::handle(&get_recent_journal_entries, {"journalService", "limit"}));
  // Both dates are strings to the handler, so swapping the two names would still compile and would
  // turn the range round.
  journal.async("get_journal_entries_range", shell::handle(&get_journal_entries_range, {"journalService", "startDate", "endDate"}));
  journal.async("search_journal_entries", shell::handle(&search_journal_entries, {"journalService", "searchTerm"}));
  journal.async("get_journal_streak", shell::handle(&get_journal_streak, {"journalService"}));
  journal.async("get_journal_stats", shell::handle(&get_journal_stats, {"journalService"}));
  // One template serves both halves of the day: the request type decides how `request` is decoded,
  // the member pointer which service method receives it. Only pairings instantiated at the end of
  // journal_handlers.cpp will link, so a further one needs a line there as well.
  journal.async("save_morning_scribing", shell::handle(&save_half<MorningScribingRequest, &JournalService::save_morning>, {"journalService", "request"}));
  journal.async("save_evening_reflection", shell::handle(&save_half<EveningReflectionRequest, &JournalService::save_evening>, {"journalService", "request"}));

  // The type is a template argument and not something the caller sends. Like save_half, these rows
  // depend on explicit instantiations, here the ones in affirmation_handlers.cpp.
  journal.async("get_morning_affirmations", shell::handle(&list_affirmations<AffirmationType::Morning>, {"affirmationService"}));
  journal.async("get_evening_affirmations", shell::handle(&list_affirmations<AffirmationType::Evening>, {"affirmationService"}));
  journal.async("get_random_morning_affirmation", shell::handle(&random_affirmation<AffirmationType::Morning>, {"affirmationService"}));
  journal.async("get_random_evening_affirmation", shell::handle(&random_affirmation<AffirmationType::Evening>, {"affirmationService"}));
  // The caller's argument is called "req" here but "request" in the journal commands; the spelling
  // in the row is the one that counts.
  journal.async("create_affirmation", shell::handle(&create_affirmation, {"affirmationService", "req"}));
  journal.async("batch_create_affirmations", shell::handle(&batch_create_affirmations, {"affirmationService", "affirmations"}));
  journal.async("update_affirmation", shell::handle(&update_affirmation, {"affirmationService", "id", "newText"}));
  journal.async("delete_affirmation", shell::handle(&delete_affirmation, {"affirmationService", "id"}));

  // The six image and video commands from here on work through Outside and the app, while the two
  // after them take the `supabase` service instead and are bound without Outside.
  journal.async("save_visualization_image", shell::handle(outside, &save_visualization_image, {"app", "visualizationData"}));
  journal.async("load_visualization_image", shell::handle(outside, &load_visualization_image, {"app"}));
  journal.async("delete_visualization_image", shell::handle(outside, &delete_visualization_image, {"app"}));
  journal.async("save_exercise_video_url", shell::handle(outside, &save_exercise_video_url, {"app", "videoData"}));
  journal.async("load_exercise_video_url", shell::handle(outside, &load_exercise_video_url, {"app"}));
  journal.async("delete_exercise_video_url", shell::handle(outside, &delete_exercise_video_url, {"app"}));
  journal.async("upload_visualization", shell::handle(&upload_visualization, {"supabase", "request"}));
  journal.async("delete_visualization", shell::handle(&delete_visualization, {"supabase", "fileName"}));
  // This row and the three after it are registered with sync; play_timer_sound goes back to async.
  journal.sync("validate_file", shell::handle(&validate_file, {"filePath"}));
  journal.sync("open_file_dialog", shell::handle(&open_file_dialog, {"app"}));
  journal.sync("get_app_data_dir", shell::handle(&get_app_data_dir));
  journal.sync("get_available_timer_sounds", shell::handle(&get_available_timer_sounds));
  journal.async("play_timer_sound", shell::handle(&play_timer_sound, {"soundName"}));
}

}  // namespace halvo::lumen_day
