// The command table: every command the front end can call, with its owning
// subsystem, mode and parameters in declared order.
#include "platform/shell/command_table.h"

namespace halvo::shell::table {
// The arrays below are the parameter lists, one for each row of kCommands that has parameters. The
// number in pN is the row's position counted from zero: p1 belongs to add_aspect_cmd, the second
// row, and p397 to the last. Rows without parameters pass {} and have no array, so p0, p15 and p47
// do not occur. Inserting a row in the middle shifts the positions after it, but rows refer to
// arrays by name and still find the right ones.
constexpr ParamEntry p1[] = {{"app", ParamKind::AppHandle}, {"workspaceName", ParamKind::Json}, {"aspectName", ParamKind::Json}, {"aspectConfig", ParamKind::Json}};
// All five keys are Json, so a request without emoji fails when that key is read: lookup answers
// that command add_custom_commit_type is missing required key emoji, wrapped in the invalid args
// text. An empty string counts as present here; only the type reader or the handler can still
// refuse it.
constexpr ParamEntry p2[] = {{"key", ParamKind::Json}, {"name", ParamKind::Json}, {"emoji", ParamKind::Json}, {"description", ParamKind::Json}, {"category", ParamKind::Json}};
constexpr ParamEntry p3[] = {{"version", ParamKind::Json}, {"suffix", ParamKind::Json}};
constexpr ParamEntry p4[] = {{"app", ParamKind::AppHandle}, {"name", ParamKind::Json}};
// The same three required keys, in the same order, form p18 and p103. The lists are separate
// arrays, so a key added to one is not added to the others, and a reading helper shared by the
// three handlers would then fail on the commands whose row lacks the key.
constexpr ParamEntry p5[] = {{"bulletPoints", ParamKind::Json}, {"commitType", ParamKind::Json}, {"changedFiles", ParamKind::Json}};
// The longest list, and the only one with a Window entry. That entry takes no JSON key: the
// handler gets the window from Call::window(), which returns what was stored at construction and
// cannot fail. Asking for window through arg fails in check_declared, because the row declares it
// the window and not required.
constexpr ParamEntry p6[] = {{"targetPath", ParamKind::Json}, {"includePatterns", ParamKind::Json}, {"excludePatterns", ParamKind::Json}, {"analysisMethods", ParamKind::Json}, {"similarityThreshold", ParamKind::Json}, {"maxFileSize", ParamKind::Json}, {"includeNodeModules", ParamKind::Json}, {"analyzeTs", ParamKind::Json}, {"analyzeRust", ParamKind::Json}, {"analyzeOther", ParamKind::Json}, {"window", ParamKind::Window}};
// The single request key holds the whole argument record, so lookup checks only that request is
// there. A front end that sends the record's fields at the top level gets the missing key error
// for request, however complete those fields are.
constexpr ParamEntry p7[] = {{"request", ParamKind::Json}};
constexpr ParamEntry p8[] = {{"request", ParamKind::Json}};
// A State entry is resolved by its C++ type in the application's state registry, so the name state
// serves only the row check and the error text. With no value of the type registered, the answer
// says that the state is not managed for field state on command analyze_git_cleanup_repository. A
// JSON key of that name in the payload is not looked at.
constexpr ParamEntry p9[] = {{"state", ParamKind::State}};
// Every entry is optional, so an empty object is enough, and even a body that is no object reads
// as nine absent values. A bytes payload still fails, because lookup tests for it before it asks
// whether the key is required.
constexpr ParamEntry p10[] = {{"supabaseUrl", ParamKind::OptionalJson}, {"supabaseKey", ParamKind::OptionalJson}, {"repositoryPath", ParamKind::OptionalJson}, {"dryRun", ParamKind::OptionalJson}, {"skipConfirmation", ParamKind::OptionalJson}, {"logLevel", ParamKind::OptionalJson}, {"remotes", ParamKind::OptionalJson}, {"backupPath", ParamKind::OptionalJson}, {"autoBackup", ParamKind::OptionalJson}};
constexpr ParamEntry p11[] = {{"request", ParamKind::Json}};
constexpr ParamEntry p12[] = {{"request", ParamKind::Json}};
constexpr ParamEntry p13[] = {{"request", ParamKind::Json}};
// manager is a JSON argument here, not a registered state as in the example in call.h. A handler
// that asks for it with state gets the text: command audit_dependencies reads manager as a state,
// but declares it required. That text is also kept as the misread.
constexpr ParamEntry p14[] = {{"manager", ParamKind::Json}};
// These seven optional keys come back unchanged in p56, p158 and p266, after two more keys in p10
// and after tagName in p60; p234 has the same names with other kinds. A new option for all of
// these commands has to be added to each list, or reading it fails as undeclared on the commands
// left out.
constexpr ParamEntry p16[] = {{"repositoryPath", ParamKind::OptionalJson}, {"dryRun", ParamKind::OptionalJson}, {"skipConfirmation", ParamKind::OptionalJson}, {"logLevel", ParamKind::OptionalJson}, {"remotes", ParamKind::OptionalJson}, {"backupPath", ParamKind::OptionalJson}, {"autoBackup", ParamKind::OptionalJson}};
// The service comes first, so with reads in declared order an unregistered service is reported
// before a missing affirmations key. Moving the entry changes which failure the front end sees
// when both apply.
constexpr ParamEntry p17[] = {{"affirmationService", ParamKind::State}, {"affirmations", ParamKind::Json}};
constexpr ParamEntry p18[] = {{"bulletPoints", ParamKind::Json}, {"commitType", ParamKind::Json}, {"changedFiles", ParamKind::Json}};
constexpr ParamEntry p19[] = {{"currentVersion", ParamKind::Json}};
constexpr ParamEntry p20[] = {{"currentVersion", ParamKind::Json}};
constexpr ParamEntry p21[] = {{"currentVersion", ParamKind::Json}};
// app and appHandle are two spellings for the same kind of entry, and both are served by
// Call::app(), which takes no name and makes no row check. The spelling matters only if the key is
// read through arg, opt, any or state, and all four refuse it for its kind.
constexpr ParamEntry p22[] = {{"appHandle", ParamKind::AppHandle}};
// releaseType is read before currentVersion, so a call with neither names releaseType in its
// error. The second key is reported only once the first is in place.
constexpr ParamEntry p23[] = {{"releaseType", ParamKind::Json}, {"currentVersion", ParamKind::Json}};
constexpr ParamEntry p24[] = {{"appHandle", ParamKind::AppHandle}};
constexpr ParamEntry p25[] = {{"app", ParamKind::AppHandle}};
// path is optional here and in p156, p226 and p323, while p230 and p326 require it. An absent key
// and an explicit null both reach the handler as an empty optional, so it cannot tell one from the
// other.
constexpr ParamEntry p26[] = {{"path", ParamKind::OptionalJson}};
constexpr ParamEntry p27[] = {{"manager", ParamKind::Json}};
constexpr ParamEntry p28[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p29[] = {{"state", ParamKind::State}};
// excludeItems is required, so a caller with nothing to exclude still has to send the key. Leaving
// it out ends in the missing key error, not in an empty list.
constexpr ParamEntry p30[] = {{"dirPath", ParamKind::Json}, {"excludeItems", ParamKind::Json}};
constexpr ParamEntry p31[] = {{"app", ParamKind::AppHandle}};
// The one row where request is optional: clear_logs accepts a body without it, and the handler
// then sees none. Changing the kind to Json without changing the handler from opt to arg would
// fail each call as a misread, since check_declared compares kinds exactly.
constexpr ParamEntry p32[] = {{"request", ParamKind::OptionalJson}};
constexpr ParamEntry p33[] = {{"app", ParamKind::AppHandle}, {"params", ParamKind::Json}};
constexpr ParamEntry p34[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p35[] = {{"appHandle", ParamKind::AppHandle}};
constexpr ParamEntry p36[] = {{"trackedFilesCount", ParamKind::Json}, {"patterns", ParamKind::Json}};
// A state, the application handle and a JSON key stand together here. Only sessionManager and step
// can fail, in that order; the handle between them has no effect on which error comes first.
constexpr ParamEntry p37[] = {{"sessionManager", ParamKind::State}, {"app", ParamKind::AppHandle}, {"step", ParamKind::Json}};
constexpr ParamEntry p38[] = {{"files", ParamKind::Json}};
constexpr ParamEntry p39[] = {{"affirmationService", ParamKind::State}, {"req", ParamKind::Json}};
// A yes-or-no key declared Json has no default, so a no has to be sent as a value. createAndSwitch
// here, force and deleteRemote in p57 and stashChanges in p338 all work this way: dropping one
// from the request is an error and not a quiet no.
constexpr ParamEntry p40[] = {{"branchType", ParamKind::Json}, {"description", ParamKind::Json}, {"createAndSwitch", ParamKind::Json}};
constexpr ParamEntry p41[] = {{"message", ParamKind::Json}, {"files", ParamKind::Json}, {"config", ParamKind::Json}};
// Compared with p41 this list drops message and ends with aiConfig. A payload written for
// create_commit therefore fails here on aiConfig, while its extra message key goes unnoticed,
// because lookup searches only for the key it is given.
constexpr ParamEntry p42[] = {{"files", ParamKind::Json}, {"config", ParamKind::Json}, {"aiConfig", ParamKind::Json}};
constexpr ParamEntry p43[] = {{"journalService", ParamKind::State}, {"date", ParamKind::Json}};
constexpr ParamEntry p44[] = {{"message", ParamKind::Json}, {"autoStage", ParamKind::Json}};
// tagName is the only key that must be there. message and commitHash may each be missing on their
// own, so the handler has to deal with four combinations; the row cannot tie one key to the other.
constexpr ParamEntry p45[] = {{"tagName", ParamKind::Json}, {"message", ParamKind::OptionalJson}, {"commitHash", ParamKind::OptionalJson}};
constexpr ParamEntry p46[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p48[] = {{"app", ParamKind::AppHandle}, {"provider", ParamKind::Json}, {"providerName", ParamKind::OptionalJson}};
constexpr ParamEntry p50[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p51[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p53[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p54[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p55[] = {{"affirmationService", ParamKind::State}, {"id", ParamKind::Json}};
constexpr ParamEntry p56[] = {{"repositoryPath", ParamKind::OptionalJson}, {"dryRun", ParamKind::OptionalJson}, {"skipConfirmation", ParamKind::OptionalJson}, {"logLevel", ParamKind::OptionalJson}, {"remotes", ParamKind::OptionalJson}, {"backupPath", ParamKind::OptionalJson}, {"autoBackup", ParamKind::OptionalJson}};
constexpr ParamEntry p57[] = {{"branchName", ParamKind::Json}, {"force", ParamKind::Json}, {"deleteRemote", ParamKind::Json}};
constexpr ParamEntry p58[] = {{"key", ParamKind::Json}};
constexpr ParamEntry p59[] = {{"app", ParamKind::AppHandle}};
// tagName stands in front of the seven shared options and is the only required key. With an empty
// object the call fails on tagName and the options are not read at all, since the handler returns
// the first failure.
constexpr ParamEntry p60[] = {{"tagName", ParamKind::Json}, {"repositoryPath", ParamKind::OptionalJson}, {"dryRun", ParamKind::OptionalJson}, {"skipConfirmation", ParamKind::OptionalJson}, {"logLevel", ParamKind::OptionalJson}, {"remotes", ParamKind::OptionalJson}, {"backupPath", ParamKind::OptionalJson}, {"autoBackup", ParamKind::OptionalJson}};
constexpr ParamEntry p61[] = {{"journalService", ParamKind::State}, {"id", ParamKind::Json}};
// install_package (p238) has the same keys with an optional version between name and manager. One
// record can serve both commands, because a leftover version key is not searched for here.
constexpr ParamEntry p62[] = {{"name", ParamKind::Json}, {"manager", ParamKind::Json}, {"category", ParamKind::Json}};
constexpr ParamEntry p63[] = {{"app", ParamKind::AppHandle}, {"id", ParamKind::Json}};
constexpr ParamEntry p64[] = {{"app", ParamKind::AppHandle}, {"name", ParamKind::Json}};
// fileName has a capital N here, while p80 and p81 write filename as one lower-case word. The row
// and the payload are searched with the same string, so the handler and the front end both have to
// follow the spelling of the row they deal with.
constexpr ParamEntry p65[] = {{"supabase", ParamKind::State}, {"fileName", ParamKind::Json}};
constexpr ParamEntry p66[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p67[] = {{"bulletPoints", ParamKind::Json}};
constexpr ParamEntry p69[] = {{"changedFiles", ParamKind::Json}};
constexpr ParamEntry p70[] = {{"files", ParamKind::Json}};
constexpr ParamEntry p73[] = {{"dirPath", ParamKind::Json}};
// The state stands last here, as in p328 and p387, where many other rows put it first. With reads
// in declared order a missing step or options is answered before the registry is asked, so the
// argument error wins when both the argument and the state are absent.
constexpr ParamEntry p74[] = {{"step", ParamKind::Json}, {"options", ParamKind::Json}, {"state", ParamKind::State}};
constexpr ParamEntry p75[] = {{"request", ParamKind::Json}, {"app", ParamKind::AppHandle}};
// params and paramsValue are separate required keys. Reading one under the other's name is not
// caught by the row check, as both are declared Json: check_declared finds undeclared keys and
// wrong kinds, not two keys of one kind mixed up.
constexpr ParamEntry p76[] = {{"app", ParamKind::AppHandle}, {"params", ParamKind::Json}, {"action", ParamKind::Json}, {"paramsValue", ParamKind::Json}};
constexpr ParamEntry p77[] = {{"config", ParamKind::Json}};
constexpr ParamEntry p78[] = {{"appHandle", ParamKind::AppHandle}, {"request", ParamKind::Json}};
// The two export commands with nearly the same name do not share a list: this one takes results,
// format and outputPath, p80 takes filename and data. A payload meant for one fails on the first
// key of the other, results here and filename there.
constexpr ParamEntry p79[] = {{"results", ParamKind::Json}, {"format", ParamKind::Json}, {"outputPath", ParamKind::Json}};
constexpr ParamEntry p80[] = {{"filename", ParamKind::Json}, {"data", ParamKind::Json}};
constexpr ParamEntry p81[] = {{"filename", ParamKind::Json}, {"configuration", ParamKind::Json}};
constexpr ParamEntry p82[] = {{"request", ParamKind::Json}};
constexpr ParamEntry p83[] = {{"results", ParamKind::Json}};
constexpr ParamEntry p85[] = {{"appHandle", ParamKind::AppHandle}};
constexpr ParamEntry p86[] = {{"app", ParamKind::AppHandle}, {"params", ParamKind::Json}, {"startDate", ParamKind::Json}, {"endDate", ParamKind::Json}};
// supabaseUrl and supabaseKey are required here, while p10 declares them optional. Reading code
// moved between the two handlers has to switch between opt and arg, since a value that is present
// in the payload does not make up for a wrong kind.
constexpr ParamEntry p87[] = {{"supabaseUrl", ParamKind::Json}, {"supabaseKey", ParamKind::Json}, {"date", ParamKind::Json}};
constexpr ParamEntry p88[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p89[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p90[] = {{"app", ParamKind::AppHandle}, {"deviceId", ParamKind::Json}};
constexpr ParamEntry p91[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p92[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p93[] = {{"startDate", ParamKind::Json}, {"endDate", ParamKind::Json}, {"token", ParamKind::Json}};
constexpr ParamEntry p94[] = {{"sessionManager", ParamKind::State}, {"app", ParamKind::AppHandle}};
// bytes is the name of a JSON key and has nothing to do with a bytes payload. A call whose payload
// is raw bytes fails even here, with the cause: command format_bytes expected a value for key
// bytes but the IPC call used a bytes payload. The front end has to send an object that holds the
// key.
constexpr ParamEntry p95[] = {{"bytes", ParamKind::Json}};
// The optional scope stands between required keys, so the list cannot be cut at its first optional
// entry: description and breaking must still be sent when scope is left out. p97 repeats the same
// four entries.
constexpr ParamEntry p96[] = {{"commitType", ParamKind::Json}, {"scope", ParamKind::OptionalJson}, {"description", ParamKind::Json}, {"breaking", ParamKind::Json}};
constexpr ParamEntry p97[] = {{"commitType", ParamKind::Json}, {"scope", ParamKind::OptionalJson}, {"description", ParamKind::Json}, {"breaking", ParamKind::Json}};
constexpr ParamEntry p98[] = {{"files", ParamKind::Json}, {"aiConfig", ParamKind::Json}};
// Five required keys, read one after the other. A call that has only version and bundleDir is told
// about updaterUrl, and hears of platform once that is supplied; the answer names one missing key
// at a time.
constexpr ParamEntry p99[] = {{"version", ParamKind::Json}, {"bundleDir", ParamKind::Json}, {"updaterUrl", ParamKind::Json}, {"platform", ParamKind::Json}, {"outputPath", ParamKind::Json}};
// Both ends of the version range are optional, so an empty object is a valid request.
// get_release_stats (p189) declares only fromVersion, and reading toVersion there fails with:
// command get_release_stats reads toVersion, which it does not declare.
constexpr ParamEntry p100[] = {{"fromVersion", ParamKind::OptionalJson}, {"toVersion", ParamKind::OptionalJson}};
constexpr ParamEntry p101[] = {{"app", ParamKind::AppHandle}, {"selectedFiles", ParamKind::Json}, {"availableCommitTypes", ParamKind::Json}, {"availableScopes", ParamKind::Json}, {"forceBody", ParamKind::OptionalJson}};
// generate_commit_message takes one request record, while p103 spreads its input over three
// top-level keys. The missing key text shows which form was expected: request for this command,
// bulletPoints for the other.
constexpr ParamEntry p102[] = {{"request", ParamKind::Json}};
constexpr ParamEntry p103[] = {{"bulletPoints", ParamKind::Json}, {"commitType", ParamKind::Json}, {"changedFiles", ParamKind::Json}};
constexpr ParamEntry p104[] = {{"request", ParamKind::Json}};
constexpr ParamEntry p106[] = {{"results", ParamKind::Json}};
constexpr ParamEntry p107[] = {{"files", ParamKind::Json}};
constexpr ParamEntry p108[] = {{"version", ParamKind::Json}, {"changes", ParamKind::Json}};
constexpr ParamEntry p109[] = {{"filter", ParamKind::Json}};
constexpr ParamEntry p115[] = {{"provider", ParamKind::Json}};
// The logging queries narrow step by step: p120 takes domain, this row adds module and p118 adds
// file. Each step repeats the outer keys as required ones, so sending module without domain fails
// on domain.
constexpr ParamEntry p117[] = {{"domain", ParamKind::Json}, {"module", ParamKind::Json}};
constexpr ParamEntry p118[] = {{"domain", ParamKind::Json}, {"module", ParamKind::Json}, {"file", ParamKind::Json}};
constexpr ParamEntry p120[] = {{"domain", ParamKind::Json}};
constexpr ParamEntry p122[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p125[] = {{"filePath", ParamKind::Json}};
// A get command that still needs three required keys: stage, message and progress all have to come
// from the caller. A call without arguments, which the name may suggest, fails on stage.
constexpr ParamEntry p127[] = {{"stage", ParamKind::Json}, {"message", ParamKind::Json}, {"progress", ParamKind::Json}};
constexpr ParamEntry p129[] = {{"changeType", ParamKind::Json}};
constexpr ParamEntry p132[] = {{"repoPath", ParamKind::Json}};
constexpr ParamEntry p133[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p134[] = {{"state", ParamKind::State}};
constexpr ParamEntry p135[] = {{"state", ParamKind::State}};
// limit is optional here but required in get_recent_journal_entries (p187). date and path also
// change kind from row to row, so the kind of a key holds for its own row only and has to be
// looked up there before choosing arg or opt.
constexpr ParamEntry p138[] = {{"limit", ParamKind::OptionalJson}, {"since", ParamKind::OptionalJson}};
constexpr ParamEntry p141[] = {{"category", ParamKind::Json}};
constexpr ParamEntry p143[] = {{"sessionManager", ParamKind::State}};
constexpr ParamEntry p144[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p145[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p146[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p150[] = {{"manager", ParamKind::Json}};
constexpr ParamEntry p152[] = {{"affirmationService", ParamKind::State}};
// These are the keys of p6 without analysisMethods, similarityThreshold, maxFileSize and the
// window, in the same order. A request built for the analysis can be sent to the count unchanged,
// because surplus keys are not searched for. The other way round, the analysis stops at
// analysisMethods.
constexpr ParamEntry p153[] = {{"targetPath", ParamKind::Json}, {"includePatterns", ParamKind::Json}, {"excludePatterns", ParamKind::Json}, {"includeNodeModules", ParamKind::Json}, {"analyzeTs", ParamKind::Json}, {"analyzeRust", ParamKind::Json}, {"analyzeOther", ParamKind::Json}};
constexpr ParamEntry p155[] = {{"state", ParamKind::State}};
constexpr ParamEntry p156[] = {{"path", ParamKind::OptionalJson}};
constexpr ParamEntry p158[] = {{"repositoryPath", ParamKind::OptionalJson}, {"dryRun", ParamKind::OptionalJson}, {"skipConfirmation", ParamKind::OptionalJson}, {"logLevel", ParamKind::OptionalJson}, {"remotes", ParamKind::OptionalJson}, {"backupPath", ParamKind::OptionalJson}, {"autoBackup", ParamKind::OptionalJson}};
// The tasks come in with the call here, in p169 and in p207, and none of the three rows declares a
// state or a handle. Their commands are all marked Sync in the table.
constexpr ParamEntry p159[] = {{"tasks", ParamKind::Json}};
// The reads make sure that both ends of the range are sent, one by one. Neither the row nor lookup
// compares them, so what happens with a startDate after the endDate is up to the handler.
constexpr ParamEntry p160[] = {{"journalService", ParamKind::State}, {"startDate", ParamKind::Json}, {"endDate", ParamKind::Json}};
constexpr ParamEntry p161[] = {{"journalService", ParamKind::State}, {"date", ParamKind::Json}};
constexpr ParamEntry p162[] = {{"journalService", ParamKind::State}};
constexpr ParamEntry p163[] = {{"journalService", ParamKind::State}};
constexpr ParamEntry p164[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p168[] = {{"request", ParamKind::Json}};
constexpr ParamEntry p169[] = {{"chunks", ParamKind::Json}, {"tasks", ParamKind::Json}};
constexpr ParamEntry p172[] = {{"affirmationService", ParamKind::State}};
constexpr ParamEntry p173[] = {{"apiKey", ParamKind::Json}};
constexpr ParamEntry p174[] = {{"app", ParamKind::AppHandle}, {"startDate", ParamKind::Json}, {"endDate", ParamKind::Json}};
constexpr ParamEntry p175[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p176[] = {{"app", ParamKind::AppHandle}, {"request", ParamKind::Json}};
constexpr ParamEntry p177[] = {{"manager", ParamKind::Json}};
constexpr ParamEntry p182[] = {{"app", ParamKind::AppHandle}, {"params", ParamKind::Json}};
constexpr ParamEntry p183[] = {{"app", ParamKind::AppHandle}, {"params", ParamKind::Json}};
constexpr ParamEntry p184[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p185[] = {{"affirmationService", ParamKind::State}};
constexpr ParamEntry p186[] = {{"affirmationService", ParamKind::State}};
constexpr ParamEntry p187[] = {{"journalService", ParamKind::State}, {"limit", ParamKind::Json}};
constexpr ParamEntry p189[] = {{"fromVersion", ParamKind::OptionalJson}};
constexpr ParamEntry p190[] = {{"sessionManager", ParamKind::State}};
// The session is named by a JSON key here, while p190, p192 and p193 around it declare nothing but
// the sessionManager state. Those three need nothing from the payload: a state read does not look
// at it, so even a bytes payload does not make that read fail.
constexpr ParamEntry p191[] = {{"app", ParamKind::AppHandle}, {"sessionId", ParamKind::Json}};
constexpr ParamEntry p192[] = {{"sessionManager", ParamKind::State}};
constexpr ParamEntry p193[] = {{"sessionManager", ParamKind::State}};
constexpr ParamEntry p194[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p195[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p196[] = {{"app", ParamKind::AppHandle}, {"provider", ParamKind::Json}};
constexpr ParamEntry p197[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p201[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p202[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p205[] = {{"journalService", ParamKind::State}};
constexpr ParamEntry p206[] = {{"app", ParamKind::AppHandle}, {"params", ParamKind::Json}};
constexpr ParamEntry p207[] = {{"tasks", ParamKind::Json}};
constexpr ParamEntry p211[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p212[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p213[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p214[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p215[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p216[] = {{"app", ParamKind::AppHandle}};
// The three filters are optional and independent, so startDate may come without endDate. The
// handler gets one optional for each key, eight combinations in all, and the row rules none of
// them out.
constexpr ParamEntry p217[] = {{"app", ParamKind::AppHandle}, {"startDate", ParamKind::OptionalJson}, {"endDate", ParamKind::OptionalJson}, {"limit", ParamKind::OptionalJson}};
constexpr ParamEntry p218[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p219[] = {{"app", ParamKind::AppHandle}, {"days", ParamKind::Json}};
constexpr ParamEntry p220[] = {{"app", ParamKind::AppHandle}};
// date is optional here and in p222, p223 and p225, while p224 between them does not declare it.
// Reading date in get_yazio_settings would fail as undeclared even if the front end had sent it,
// since the row check comes before the payload search.
constexpr ParamEntry p221[] = {{"appHandle", ParamKind::AppHandle}, {"date", ParamKind::OptionalJson}};
constexpr ParamEntry p222[] = {{"appHandle", ParamKind::AppHandle}, {"date", ParamKind::OptionalJson}};
constexpr ParamEntry p223[] = {{"appHandle", ParamKind::AppHandle}, {"date", ParamKind::OptionalJson}};
constexpr ParamEntry p224[] = {{"appHandle", ParamKind::AppHandle}};
constexpr ParamEntry p225[] = {{"appHandle", ParamKind::AppHandle}, {"date", ParamKind::OptionalJson}};
constexpr ParamEntry p226[] = {{"path", ParamKind::OptionalJson}};
constexpr ParamEntry p229[] = {{"url", ParamKind::Json}};
constexpr ParamEntry p230[] = {{"path", ParamKind::Json}};
// state is a JSON argument here: an OAuth redirect brings it back together with the code. It is
// not a State entry like the one of the same name in p9 or p29. Reading it through state fails
// with: command handle_oauth_callback reads state as a state, but declares it required.
constexpr ParamEntry p231[] = {{"app", ParamKind::AppHandle}, {"code", ParamKind::Json}, {"state", ParamKind::Json}};
constexpr ParamEntry p232[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p233[] = {{"filePath", ParamKind::Json}};
// The option names are those of p16, but dryRun, skipConfirmation, logLevel and autoBackup are
// required here; only repositoryPath, remotes and backupPath stay optional. An empty object is
// enough for backup_git_tags and fails here on dryRun, since repositoryPath before it may be
// absent. A helper that reads all seven with opt cannot be shared with this command.
constexpr ParamEntry p234[] = {{"repositoryPath", ParamKind::OptionalJson}, {"dryRun", ParamKind::Json}, {"skipConfirmation", ParamKind::Json}, {"logLevel", ParamKind::Json}, {"remotes", ParamKind::OptionalJson}, {"backupPath", ParamKind::OptionalJson}, {"autoBackup", ParamKind::Json}};
constexpr ParamEntry p235[] = {{"app", ParamKind::AppHandle}, {"item", ParamKind::Json}};
constexpr ParamEntry p236[] = {{"app", ParamKind::AppHandle}, {"name", ParamKind::Json}};
// The length of the session comes as durationMinutes next to startTime, and no endTime is
// declared. That key exists in p377 only, which in turn has no startTime, so the two payloads are
// not interchangeable.
constexpr ParamEntry p237[] = {{"app", ParamKind::AppHandle}, {"workspace", ParamKind::Json}, {"aspect", ParamKind::Json}, {"startTime", ParamKind::Json}, {"durationMinutes", ParamKind::Json}, {"notes", ParamKind::OptionalJson}};
constexpr ParamEntry p238[] = {{"name", ParamKind::Json}, {"version", ParamKind::OptionalJson}, {"manager", ParamKind::Json}, {"category", ParamKind::Json}};
constexpr ParamEntry p239[] = {{"app", ParamKind::AppHandle}, {"params", ParamKind::Json}};
constexpr ParamEntry p241[] = {{"app", ParamKind::AppHandle}, {"params", ParamKind::Json}};
constexpr ParamEntry p244[] = {{"sessionManager", ParamKind::State}, {"app", ParamKind::AppHandle}};
constexpr ParamEntry p246[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p247[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p250[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p251[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p252[] = {{"message", ParamKind::Json}};
constexpr ParamEntry p253[] = {{"message", ParamKind::Json}, {"filePath", ParamKind::Json}};
constexpr ParamEntry p254[] = {{"results", ParamKind::Json}};
constexpr ParamEntry p255[] = {{"message", ParamKind::Json}};
constexpr ParamEntry p256[] = {{"branchName", ParamKind::Json}};
constexpr ParamEntry p257[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p258[] = {{"files", ParamKind::Json}, {"overrideScope", ParamKind::Json}, {"reason", ParamKind::Json}};
constexpr ParamEntry p259[] = {{"commitType", ParamKind::Json}};
constexpr ParamEntry p260[] = {{"message", ParamKind::Json}};
constexpr ParamEntry p261[] = {{"commits", ParamKind::Json}};
constexpr ParamEntry p262[] = {{"sessionManager", ParamKind::State}, {"app", ParamKind::AppHandle}};
// isweekend is written without a capital, beside workedToday in camelCase. The spelling is part of
// the contract with the front end, and correcting it in this row alone would turn the handler's
// read of isweekend into an undeclared one. Row, handler and caller have to change together.
constexpr ParamEntry p263[] = {{"appHandle", ParamKind::AppHandle}, {"chunks", ParamKind::Json}, {"isweekend", ParamKind::Json}, {"workedToday", ParamKind::Json}};
constexpr ParamEntry p264[] = {{"soundName", ParamKind::Json}};
constexpr ParamEntry p265[] = {{"appHandle", ParamKind::AppHandle}, {"request", ParamKind::Json}};
constexpr ParamEntry p266[] = {{"repositoryPath", ParamKind::OptionalJson}, {"dryRun", ParamKind::OptionalJson}, {"skipConfirmation", ParamKind::OptionalJson}, {"logLevel", ParamKind::OptionalJson}, {"remotes", ParamKind::OptionalJson}, {"backupPath", ParamKind::OptionalJson}, {"autoBackup", ParamKind::OptionalJson}};
constexpr ParamEntry p267[] = {{"appHandle", ParamKind::AppHandle}, {"request", ParamKind::Json}};
constexpr ParamEntry p268[] = {{"appHandle", ParamKind::AppHandle}, {"request", ParamKind::Json}};
constexpr ParamEntry p269[] = {{"appHandle", ParamKind::AppHandle}, {"request", ParamKind::Json}};
constexpr ParamEntry p270[] = {{"state", ParamKind::State}};
constexpr ParamEntry p271[] = {{"branch", ParamKind::OptionalJson}, {"tags", ParamKind::Json}};
constexpr ParamEntry p273[] = {{"path", ParamKind::Json}};
constexpr ParamEntry p274[] = {{"app", ParamKind::AppHandle}, {"request", ParamKind::Json}};
constexpr ParamEntry p276[] = {{"patterns", ParamKind::Json}, {"filesMap", ParamKind::Json}};
constexpr ParamEntry p280[] = {{"sessionManager", ParamKind::State}, {"app", ParamKind::AppHandle}};
// command is an ordinary JSON key here and in p283, unrelated to Call::command(), which returns
// the name of the row. An error shows both: in invalid args command for command
// run_backend_analysis, the first is the key and the last the name of the row.
constexpr ParamEntry p281[] = {{"command", ParamKind::Json}};
constexpr ParamEntry p283[] = {{"command", ParamKind::Json}};
constexpr ParamEntry p285[] = {{"checkType", ParamKind::Json}};
constexpr ParamEntry p286[] = {{"config", ParamKind::Json}};
// save_birthdate and get_birthdate are the two Sync commands of subsystem 2 in the table; the
// others with that number are Async. Adding a parameter here does not touch the mode, which is set
// in the row.
constexpr ParamEntry p287[] = {{"app", ParamKind::AppHandle}, {"date", ParamKind::Json}};
constexpr ParamEntry p288[] = {{"app", ParamKind::AppHandle}, {"config", ParamKind::Json}};
constexpr ParamEntry p289[] = {{"journalService", ParamKind::State}, {"request", ParamKind::Json}};
constexpr ParamEntry p290[] = {{"app", ParamKind::AppHandle}, {"videoData", ParamKind::Json}};
constexpr ParamEntry p291[] = {{"app", ParamKind::AppHandle}, {"config", ParamKind::Json}};
constexpr ParamEntry p292[] = {{"app", ParamKind::AppHandle}, {"config", ParamKind::Json}};
constexpr ParamEntry p293[] = {{"journalService", ParamKind::State}, {"request", ParamKind::Json}};
constexpr ParamEntry p294[] = {{"app", ParamKind::AppHandle}, {"entry", ParamKind::Json}};
constexpr ParamEntry p295[] = {{"config", ParamKind::Json}};
// The key is written configuration here and in p81, while the neighbouring save commands p295 and
// p297 use config. A handler copied from one of them without changing the key fails on its first
// read as undeclared.
constexpr ParamEntry p296[] = {{"configuration", ParamKind::Json}};
constexpr ParamEntry p297[] = {{"config", ParamKind::Json}};
constexpr ParamEntry p298[] = {{"app", ParamKind::AppHandle}, {"input", ParamKind::Json}};
constexpr ParamEntry p299[] = {{"app", ParamKind::AppHandle}, {"visualizationData", ParamKind::Json}};
constexpr ParamEntry p300[] = {{"app", ParamKind::AppHandle}, {"config", ParamKind::Json}};
constexpr ParamEntry p301[] = {{"journalService", ParamKind::State}, {"searchTerm", ParamKind::Json}};
// The three notification commands take different keys: subject and body here, releaseResult in
// p303, message in p304. A single payload for all three has to carry all four keys, and each
// command then picks its own.
constexpr ParamEntry p302[] = {{"subject", ParamKind::Json}, {"body", ParamKind::Json}};
constexpr ParamEntry p303[] = {{"releaseResult", ParamKind::Json}};
constexpr ParamEntry p304[] = {{"message", ParamKind::Json}};
// The only entry is optional, so set_buzzer_color accepts an empty object and the handler decides
// what no color means. Going back to the default is also a command of its own, reset_buzzer_color,
// which takes no parameters.
constexpr ParamEntry p305[] = {{"color", ParamKind::OptionalJson}};
// The set commands from here to p312 do not agree on one key name: url here, token in p307 and
// p310, url and key in p308, secret in p309, password in p311, privateKey in p312. When a call
// fails, the missing key text names the one expected.
constexpr ParamEntry p306[] = {{"app", ParamKind::AppHandle}, {"url", ParamKind::Json}};
constexpr ParamEntry p307[] = {{"app", ParamKind::AppHandle}, {"token", ParamKind::Json}};
constexpr ParamEntry p308[] = {{"app", ParamKind::AppHandle}, {"url", ParamKind::Json}, {"key", ParamKind::Json}};
constexpr ParamEntry p309[] = {{"app", ParamKind::AppHandle}, {"secret", ParamKind::Json}};
constexpr ParamEntry p310[] = {{"app", ParamKind::AppHandle}, {"token", ParamKind::Json}};
constexpr ParamEntry p311[] = {{"app", ParamKind::AppHandle}, {"password", ParamKind::Json}};
constexpr ParamEntry p312[] = {{"app", ParamKind::AppHandle}, {"privateKey", ParamKind::Json}};
constexpr ParamEntry p313[] = {{"app", ParamKind::AppHandle}, {"config", ParamKind::Json}};
constexpr ParamEntry p314[] = {{"app", ParamKind::AppHandle}, {"request", ParamKind::Json}};
constexpr ParamEntry p315[] = {{"app", ParamKind::AppHandle}, {"request", ParamKind::Json}};
constexpr ParamEntry p316[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p317[] = {{"args", ParamKind::Json}};
// The shared_git commands have rows of their own beside the git commands and repeat their lists:
// p226 and this row, p229 and p325, p230 and p326. Changing one of a pair leaves the other as it
// was.
constexpr ParamEntry p323[] = {{"path", ParamKind::OptionalJson}};
constexpr ParamEntry p325[] = {{"url", ParamKind::Json}};
constexpr ParamEntry p326[] = {{"path", ParamKind::Json}};
constexpr ParamEntry p327[] = {{"app", ParamKind::AppHandle}, {"request", ParamKind::Json}};
constexpr ParamEntry p328[] = {{"options", ParamKind::Json}, {"state", ParamKind::State}};
constexpr ParamEntry p329[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p330[] = {{"sessionManager", ParamKind::State}, {"app", ParamKind::AppHandle}};
constexpr ParamEntry p331[] = {{"app", ParamKind::AppHandle}, {"params", ParamKind::Json}};
constexpr ParamEntry p332[] = {{"sessionManager", ParamKind::State}, {"app", ParamKind::AppHandle}};
// The caller supplies id and createdAt as well, so five JSON keys have to be sent to start one
// session. p377 then declares id optional: an update may leave it out, and endTime is the one key
// it cannot do without.
constexpr ParamEntry p333[] = {{"app", ParamKind::AppHandle}, {"id", ParamKind::Json}, {"workspace", ParamKind::Json}, {"aspect", ParamKind::Json}, {"startTime", ParamKind::Json}, {"createdAt", ParamKind::Json}};
constexpr ParamEntry p335[] = {{"sessionManager", ParamKind::State}, {"app", ParamKind::AppHandle}};
constexpr ParamEntry p336[] = {{"app", ParamKind::AppHandle}, {"request", ParamKind::Json}};
constexpr ParamEntry p337[] = {{"appHandle", ParamKind::AppHandle}, {"username", ParamKind::Json}, {"password", ParamKind::Json}};
constexpr ParamEntry p338[] = {{"targetBranch", ParamKind::Json}, {"stashChanges", ParamKind::Json}};
constexpr ParamEntry p339[] = {{"app", ParamKind::AppHandle}};
// The keys are start and end, not startDate and endDate as in p86, p93, p160, p174 and p217. A
// payload with the longer names does not fail here: both entries are optional, the keys are not
// found, and the handler sees two empty values. When a range seems to be ignored, compare the
// spelling with this row first.
constexpr ParamEntry p340[] = {{"app", ParamKind::AppHandle}, {"start", ParamKind::OptionalJson}, {"end", ParamKind::OptionalJson}};
// mode is a JSON key that the caller may send with each call. It has no tie to the Mode::Async in
// the command's table row, which is fixed when the program is built.
constexpr ParamEntry p341[] = {{"app", ParamKind::AppHandle}, {"mode", ParamKind::OptionalJson}};
constexpr ParamEntry p342[] = {{"appHandle", ParamKind::AppHandle}, {"request", ParamKind::Json}};
constexpr ParamEntry p345[] = {{"config", ParamKind::Json}};
constexpr ParamEntry p346[] = {{"app", ParamKind::AppHandle}};
constexpr ParamEntry p347[] = {{"app", ParamKind::AppHandle}, {"params", ParamKind::Json}};
constexpr ParamEntry p348[] = {{"appHandle", ParamKind::AppHandle}};
constexpr ParamEntry p349[] = {{"key", ParamKind::Json}};
// In p350 to p363 the state comes first, and eight of the fourteen rows declare nothing else. With
// reads in declared order an unregistered state therefore answers the call before keys such as
// deviceId or commands are looked at.
constexpr ParamEntry p350[] = {{"state", ParamKind::State}, {"deviceId", ParamKind::Json}, {"commands", ParamKind::Json}};
constexpr ParamEntry p351[] = {{"state", ParamKind::State}};
constexpr ParamEntry p352[] = {{"state", ParamKind::State}};
constexpr ParamEntry p353[] = {{"state", ParamKind::State}, {"deviceId", ParamKind::Json}};
constexpr ParamEntry p354[] = {{"state", ParamKind::State}};
constexpr ParamEntry p355[] = {{"state", ParamKind::State}};
// onlineDevices and currentInterval come from the caller although a state is declared too, and
// both are required. A call with an empty object gets past the state, if it is registered, and
// stops at onlineDevices.
constexpr ParamEntry p356[] = {{"state", ParamKind::State}, {"onlineDevices", ParamKind::Json}, {"currentInterval", ParamKind::Json}};
constexpr ParamEntry p357[] = {{"state", ParamKind::State}, {"config", ParamKind::Json}};
constexpr ParamEntry p358[] = {{"state", ParamKind::State}};
constexpr ParamEntry p359[] = {{"state", ParamKind::State}};
constexpr ParamEntry p360[] = {{"state", ParamKind::State}};
constexpr ParamEntry p361[] = {{"state", ParamKind::State}};
constexpr ParamEntry p362[] = {{"state", ParamKind::State}, {"deviceId", ParamKind::Json}, {"turnOn", ParamKind::Json}};
constexpr ParamEntry p363[] = {{"state", ParamKind::State}, {"config", ParamKind::Json}};
constexpr ParamEntry p364[] = {{"affirmationService", ParamKind::State}, {"id", ParamKind::Json}, {"newText", ParamKind::Json}};
constexpr ParamEntry p365[] = {{"version", ParamKind::Json}};
constexpr ParamEntry p366[] = {{"changelog", ParamKind::Json}};
constexpr ParamEntry p367[] = {{"config", ParamKind::Json}};
// The whole change goes under the one key updatedType, while p2 spreads the fields of a new type
// over five keys. Sending those five at the top level does not satisfy this row; the call fails on
// updatedType.
constexpr ParamEntry p368[] = {{"updatedType", ParamKind::Json}};
constexpr ParamEntry p369[] = {{"request", ParamKind::Json}, {"app", ParamKind::AppHandle}};
// projectType is optional and stands between two required keys. useTemplate is needed even when
// projectType is left out, so a call with missingPatterns alone gets through the first two reads
// and fails on the third.
constexpr ParamEntry p370[] = {{"missingPatterns", ParamKind::Json}, {"projectType", ParamKind::OptionalJson}, {"useTemplate", ParamKind::Json}};
constexpr ParamEntry p371[] = {{"journalService", ParamKind::State}, {"request", ParamKind::Json}};
constexpr ParamEntry p372[] = {{"request", ParamKind::Json}};
constexpr ParamEntry p373[] = {{"version", ParamKind::Json}};
constexpr ParamEntry p374[] = {{"config", ParamKind::Json}};
constexpr ParamEntry p375[] = {{"app", ParamKind::AppHandle}, {"request", ParamKind::Json}};
constexpr ParamEntry p376[] = {{"app", ParamKind::AppHandle}, {"item", ParamKind::Json}};
constexpr ParamEntry p377[] = {{"app", ParamKind::AppHandle}, {"id", ParamKind::OptionalJson}, {"endTime", ParamKind::Json}, {"notes", ParamKind::OptionalJson}};
// The commands for one kind of version file, p365, p373 and p379, take version alone, and this one
// needs files as well. The same payload with only version passes there and fails here on files.
constexpr ParamEntry p378[] = {{"version", ParamKind::Json}, {"files", ParamKind::Json}};
constexpr ParamEntry p379[] = {{"version", ParamKind::Json}};
// The registry finds the supabase state by type, here as in p65. Renaming the entry changes what
// check_declared accepts and what the error text says, but not which object is returned, so the
// handler's name for it has to be changed in the same step.
constexpr ParamEntry p380[] = {{"supabase", ParamKind::State}, {"request", ParamKind::Json}};
constexpr ParamEntry p381[] = {{"aiConfig", ParamKind::Json}};
constexpr ParamEntry p383[] = {{"filePath", ParamKind::Json}};
constexpr ParamEntry p385[] = {{"config", ParamKind::Json}};
constexpr ParamEntry p387[] = {{"options", ParamKind::Json}, {"state", ParamKind::State}};
constexpr ParamEntry p388[] = {{"message", ParamKind::Json}, {"files", ParamKind::Json}};
constexpr ParamEntry p390[] = {{"filePath", ParamKind::Json}};
constexpr ParamEntry p393[] = {{"version", ParamKind::Json}};
constexpr ParamEntry p395[] = {{"app", ParamKind::AppHandle}, {"params", ParamKind::Json}};
constexpr ParamEntry p396[] = {{"app", ParamKind::AppHandle}, {"request", ParamKind::Json}};
// Writing an empty file still needs the content key: an empty string is present and satisfies
// lookup, while leaving the key out gives the missing key error. path is read first and is named
// first when both are missing.
constexpr ParamEntry p397[] = {{"path", ParamKind::Json}, {"content", ParamKind::Json}};

// A row gives the command's name, the number of its subsystem, the mode and the parameter list.
// The rows stand in ascending byte order of name, where the underscore sorts before small letters:
// get_today_freeze_info comes before get_todays_journal_entry. The array is sized by
// kCommandCount, so a surplus row does not compile, while a removed row leaves an empty entry at
// the end without a message; the count has to change with the rows. The pN arrays have static
// storage and stay valid while the program runs.
const CommandEntry kCommands[kCommandCount] = {
    {"abort_release", 21, Mode::Async, {}},
    {"add_aspect_cmd", 2, Mode::Async, p1},
    {"add_custom_commit_type", 19, Mode::Async, p2},
    {"add_pre_release_suffix", 21, Mode::Async, p3},
    {"add_workspace_cmd", 2, Mode::Async, p4},
    {"analyze_changes", 20, Mode::Async, p5},
    {"analyze_code_scalability_command", 28, Mode::Async, p6},
    {"analyze_comment_density", 28, Mode::Async, p7},
    {"analyze_comment_density_dirs", 28, Mode::Async, p8},
    {"analyze_git_cleanup_repository", 18, Mode::Async, p9},
    {"analyze_git_repository", 17, Mode::Async, p10},
    {"analyze_modularity", 29, Mode::Async, p11},
    {"analyze_modularity_dirs", 29, Mode::Async, p12},
    {"analyze_modularity_with_cargo_modules", 29, Mode::Async, p13},
    {"audit_dependencies", 24, Mode::Async, p14},
    {"auto_detect_tracking_gaps", 7, Mode::Async, {}},
    {"backup_git_tags", 17, Mode::Async, p16},
    {"batch_create_affirmations", 14, Mode::Async, p17},
    {"build_analysis_prompt", 20, Mode::Async, p18},
    {"bump_major_version", 21, Mode::Async, p19},
    {"bump_minor_version", 21, Mode::Async, p20},
    {"bump_patch_version", 21, Mode::Async, p21},
    {"calculate_annual_on_track_factor", 6, Mode::Async, p22},
    {"calculate_new_version", 21, Mode::Async, p23},
    {"calculate_shortfalls", 6, Mode::Async, p24},
    {"check_deep_link_registry", 11, Mode::Async, p25},
    {"check_git_repository", 17, Mode::Async, p26},
    {"check_package_manager", 24, Mode::Async, p27},
    {"check_signing_keys_configured", 18, Mode::Async, p28},
    {"check_working_directory", 18, Mode::Async, p29},
    {"clean_build_directory", 18, Mode::Async, p30},
    {"cleanup_duplicate_sessions", 13, Mode::Async, p31},
    {"clear_logs", 4, Mode::Async, p32},
    {"clear_tokens", 3, Mode::Async, p33},
    {"clear_withings_oauth_state", 11, Mode::Async, p34},
    {"clear_yazio_credentials", 12, Mode::Async, p35},
    {"commit_changes", 18, Mode::Async, p36},
    {"complete_step", 13, Mode::Async, p37},
    {"copy_build_files", 18, Mode::Async, p38},
    {"create_affirmation", 14, Mode::Async, p39},
    {"create_branch", 17, Mode::Async, p40},
    {"create_commit", 21, Mode::Async, p41},
    {"create_commit_with_ai", 20, Mode::Async, p42},
    {"create_journal_entry", 14, Mode::Async, p43},
    {"create_smart_commit", 21, Mode::Async, p44},
    {"create_tag", 21, Mode::Async, p45},
    {"debug_database_content", 2, Mode::Async, p46},
    {"debug_list_midi_ports", 5, Mode::Sync, {}},
    {"debug_parameter_structure", 3, Mode::Async, p48},
    {"debug_session_type", 13, Mode::Async, {}},
    {"debug_settings_table", 2, Mode::Async, p50},
    {"debug_store_status", 2, Mode::Async, p51},
    {"debug_tracking_status", 7, Mode::Async, {}},
    {"debug_workspace_loading", 2, Mode::Async, p53},
    {"debug_workspaces_table", 2, Mode::Async, p54},
    {"delete_affirmation", 14, Mode::Async, p55},
    {"delete_all_git_tags", 17, Mode::Async, p56},
    {"delete_branch", 17, Mode::Async, p57},
    {"delete_commit_type", 19, Mode::Async, p58},
    {"delete_exercise_video_url", 14, Mode::Async, p59},
    {"delete_git_tag", 17, Mode::Async, p60},
    {"delete_journal_entry", 14, Mode::Async, p61},
    {"delete_package", 24, Mode::Async, p62},
    {"delete_roadmap_item", 16, Mode::Async, p63},
    {"delete_roadmap_module", 16, Mode::Async, p64},
    {"delete_visualization", 14, Mode::Async, p65},
    {"delete_visualization_image", 14, Mode::Async, p66},
    {"detect_commit_type", 20, Mode::Async, p67},
    {"detect_project_type", 18, Mode::Async, {}},
    {"detect_scope", 20, Mode::Async, p69},
    {"detect_scope_advanced", 19, Mode::Async, p70},
    {"diagnose_git_environment", 17, Mode::Async, {}},
    {"discover_version_files", 21, Mode::Async, {}},
    {"ensure_build_directory_exists", 18, Mode::Async, p73},
    {"execute_cleanup_step", 18, Mode::Async, p74},
    {"execute_postbuild", 18, Mode::Async, p75},
    {"execute_provider_action", 3, Mode::Async, p76},
    {"execute_release", 21, Mode::Async, p77},
    {"execute_tracking_gaps", 7, Mode::Async, p78},
    {"export_analysis_results", 28, Mode::Async, p79},
    {"export_analysis_results_command", 28, Mode::Sync, p80},
    {"export_configuration", 28, Mode::Sync, p81},
    {"export_logs", 4, Mode::Async, p82},
    {"export_modularity_results", 29, Mode::Async, p83},
    {"extract_commit_hash", 21, Mode::Async, {}},
    {"fetch_config_settings", 6, Mode::Async, p85},
    {"fetch_measurements", 3, Mode::Async, p86},
    {"fetch_oura_daily_entry", 10, Mode::Async, p87},
    {"fetch_roadmap_items", 16, Mode::Async, p88},
    {"fetch_roadmap_modules", 16, Mode::Async, p89},
    {"fetch_switchbot_device_status", 15, Mode::Async, p90},
    {"fetch_switchbot_devices", 15, Mode::Async, p91},
    {"fetch_tracking_sessions", 5, Mode::Async, p92},
    {"find_first_available_day", 10, Mode::Async, p93},
    {"finish_session", 13, Mode::Async, p94},
    {"format_bytes", 18, Mode::Async, p95},
    {"format_conventional_commit", 20, Mode::Async, p96},
    {"format_conventional_commit_ai", 20, Mode::Async, p97},
    {"generate_ai_commit_message", 20, Mode::Async, p98},
    {"generate_build_updater_config", 18, Mode::Async, p99},
    {"generate_changelog", 21, Mode::Async, p100},
    {"generate_chatgpt_commit_message", 20, Mode::Async, p101},
    {"generate_commit_message", 20, Mode::Async, p102},
    {"generate_commit_message_ai", 20, Mode::Async, p103},
    {"generate_dependency_graph_with_cargo_modules", 29, Mode::Async, p104},
    {"generate_frontend_dependency_graph", 29, Mode::Async, {}},
    {"generate_scalability_report_command", 28, Mode::Sync, p106},
    {"generate_scope_report", 19, Mode::Async, p107},
    {"generate_version_changelog", 21, Mode::Async, p108},
    {"get_aggregated_summary", 7, Mode::Async, p109},
    {"get_ahead_behind_counts", 21, Mode::Async, {}},
    {"get_all_branches", 17, Mode::Async, {}},
    {"get_all_commit_types", 19, Mode::Async, {}},
    {"get_app_data_dir", 14, Mode::Sync, {}},
    {"get_auto_selected_files", 21, Mode::Async, {}},
    {"get_available_ai_models", 20, Mode::Async, p115},
    {"get_available_domains", 4, Mode::Async, {}},
    {"get_available_files", 4, Mode::Async, p117},
    {"get_available_functions", 4, Mode::Async, p118},
    {"get_available_models", 20, Mode::Async, {}},
    {"get_available_modules", 4, Mode::Async, p120},
    {"get_available_timer_sounds", 14, Mode::Sync, {}},
    {"get_birthdate", 2, Mode::Sync, p122},
    {"get_branch_status", 17, Mode::Async, {}},
    {"get_branch_types", 17, Mode::Async, {}},
    {"get_build_file_size", 18, Mode::Async, p125},
    {"get_build_platform_info", 18, Mode::Async, {}},
    {"get_build_service_status", 18, Mode::Async, p127},
    {"get_cargo_toml_version", 21, Mode::Async, {}},
    {"get_change_type_title", 21, Mode::Async, p129},
    {"get_changed_files", 21, Mode::Async, {}},
    {"get_changed_files_for_diff", 21, Mode::Async, {}},
    {"get_changed_files_for_path", 21, Mode::Async, p132},
    {"get_chatgpt_config", 20, Mode::Async, p133},
    {"get_cleanup_config", 18, Mode::Async, p134},
    {"get_cleanup_summary", 18, Mode::Async, p135},
    {"get_code_quality_status", 27, Mode::Async, {}},
    {"get_commit_config", 20, Mode::Async, {}},
    {"get_commit_history", 21, Mode::Async, p138},
    {"get_commit_type_categories", 19, Mode::Async, {}},
    {"get_commit_types", 20, Mode::Async, {}},
    {"get_commit_types_by_category", 19, Mode::Async, p141},
    {"get_current_branch", 21, Mode::Async, {}},
    {"get_current_session", 13, Mode::Async, p143},
    {"get_daily_session_summaries", 13, Mode::Async, p144},
    {"get_dashboard_stats", 13, Mode::Async, p145},
    {"get_database_url_cmd", 2, Mode::Async, p146},
    {"get_default_build_service_config", 18, Mode::Async, {}},
    {"get_default_config", 28, Mode::Async, {}},
    {"get_default_scope_config", 19, Mode::Async, {}},
    {"get_dependencies", 24, Mode::Async, p150},
    {"get_dependencies_config", 24, Mode::Async, {}},
    {"get_evening_affirmations", 14, Mode::Async, p152},
    {"get_file_count_command", 28, Mode::Async, p153},
    {"get_git_diff", 21, Mode::Async, {}},
    {"get_git_info", 18, Mode::Async, p155},
    {"get_git_remotes", 17, Mode::Async, p156},
    {"get_git_status", 21, Mode::Async, {}},
    {"get_git_tags", 17, Mode::Async, p158},
    {"get_grouped_aspect_tasks", 6, Mode::Sync, p159},
    {"get_journal_entries_range", 14, Mode::Async, p160},
    {"get_journal_entry_by_date", 14, Mode::Async, p161},
    {"get_journal_stats", 14, Mode::Async, p162},
    {"get_journal_streak", 14, Mode::Async, p163},
    {"get_json_config_cmd", 2, Mode::Async, p164},
    {"get_last_commit", 21, Mode::Async, {}},
    {"get_latest_oura_data", 10, Mode::Async, {}},
    {"get_log_stats", 4, Mode::Async, {}},
    {"get_logs", 4, Mode::Async, p168},
    {"get_matched_chunk_tasks", 6, Mode::Sync, p169},
    {"get_modularity_config", 29, Mode::Async, {}},
    {"get_modularity_project_root", 29, Mode::Async, {}},
    {"get_morning_affirmations", 14, Mode::Async, p172},
    {"get_openai_usage_stats", 20, Mode::Async, p173},
    {"get_oura_resilience_history", 10, Mode::Async, p174},
    {"get_oura_token", 10, Mode::Async, p175},
    {"get_oura_vascular_history", 10, Mode::Async, p176},
    {"get_outdated_packages", 24, Mode::Async, p177},
    {"get_package_json_version", 21, Mode::Async, {}},
    {"get_package_managers", 24, Mode::Async, {}},
    {"get_parser_config", 27, Mode::Async, {}},
    {"get_project_root", 28, Mode::Sync, {}},
    {"get_provider_config", 3, Mode::Async, p182},
    {"get_provider_info", 3, Mode::Async, p183},
    {"get_provider_status_overview", 3, Mode::Async, p184},
    {"get_random_evening_affirmation", 14, Mode::Async, p185},
    {"get_random_morning_affirmation", 14, Mode::Async, p186},
    {"get_recent_journal_entries", 14, Mode::Async, p187},
    {"get_release_config", 21, Mode::Async, {}},
    {"get_release_stats", 21, Mode::Async, p189},
    {"get_session_duration", 13, Mode::Async, p190},
    {"get_session_inputs_cmd", 13, Mode::Async, p191},
    {"get_session_progress", 13, Mode::Async, p192},
    {"get_session_status", 13, Mode::Async, p193},
    {"get_session_streak", 13, Mode::Async, p194},
    {"get_step_streak", 10, Mode::Async, p195},
    {"get_stored_tokens", 3, Mode::Async, p196},
    {"get_supabase_config_cmd", 2, Mode::Async, p197},
    {"get_supported_build_platforms", 18, Mode::Async, {}},
    {"get_supported_file_types", 28, Mode::Async, {}},
    {"get_supported_languages", 29, Mode::Async, {}},
    {"get_switchbot_secret", 15, Mode::Async, p201},
    {"get_switchbot_token", 15, Mode::Async, p202},
    {"get_system_info", 18, Mode::Async, {}},
    {"get_today_freeze_info", 10, Mode::Async, {}},
    {"get_todays_journal_entry", 14, Mode::Async, p205},
    {"get_token_status", 3, Mode::Async, p206},
    {"get_top_tasks_by_aspect", 6, Mode::Sync, p207},
    {"get_version_file_types", 21, Mode::Async, {}},
    {"get_version_info", 21, Mode::Async, {}},
    {"get_version_txt_version", 21, Mode::Async, {}},
    {"get_vessa_signing_password", 18, Mode::Async, p211},
    {"get_vessa_signing_private_key", 18, Mode::Async, p212},
    {"get_withings_config", 11, Mode::Async, p213},
    {"get_withings_last_measurement_date", 11, Mode::Async, p214},
    {"get_withings_last_sync_date", 11, Mode::Async, p215},
    {"get_withings_measurement_count", 11, Mode::Async, p216},
    {"get_withings_measurements", 11, Mode::Async, p217},
    {"get_withings_oauth_state", 11, Mode::Async, p218},
    {"get_withings_statistics", 11, Mode::Async, p219},
    {"get_workspace_names_cmd", 2, Mode::Async, p220},
    {"get_yazio_consumed_items", 12, Mode::Async, p221},
    {"get_yazio_daily_calories", 12, Mode::Async, p222},
    {"get_yazio_goals", 12, Mode::Async, p223},
    {"get_yazio_settings", 12, Mode::Async, p224},
    {"get_yazio_stored_data", 12, Mode::Async, p225},
    {"git_get_repository_info", 17, Mode::Async, p226},
    {"git_get_status", 17, Mode::Async, {}},
    {"git_get_tools_info", 17, Mode::Async, {}},
    {"git_test_remote_url", 17, Mode::Async, p229},
    {"git_validate_repository", 17, Mode::Async, p230},
    {"handle_oauth_callback", 11, Mode::Async, p231},
    {"has_active_session", 13, Mode::Async, p232},
    {"import_configuration", 28, Mode::Sync, p233},
    {"init_tag_manager", 17, Mode::Async, p234},
    {"insert_roadmap_item", 16, Mode::Async, p235},
    {"insert_roadmap_module", 16, Mode::Async, p236},
    {"insert_tracking_session", 5, Mode::Async, p237},
    {"install_package", 24, Mode::Async, p238},
    {"is_authenticated", 3, Mode::Async, p239},
    {"is_git_repository", 18, Mode::Async, {}},
    {"is_refreshing", 3, Mode::Async, p241},
    {"is_tracking_active", 1, Mode::Sync, {}},
    {"list_midi_ports", 5, Mode::Sync, {}},
    {"load_active_session", 13, Mode::Async, p244},
    {"load_default_scalability_configuration", 28, Mode::Sync, {}},
    {"load_exercise_video_url", 14, Mode::Async, p246},
    {"load_modularity_config", 29, Mode::Async, p247},
    {"load_scalability_configuration", 28, Mode::Sync, {}},
    {"load_scope_config_command", 19, Mode::Async, {}},
    {"load_visualization_image", 14, Mode::Async, p250},
    {"load_workspace_config", 2, Mode::Async, p251},
    {"log_to_console", 21, Mode::Async, p252},
    {"log_to_file", 21, Mode::Async, p253},
    {"log_validation_results", 23, Mode::Async, p254},
    {"manual_commit", 17, Mode::Async, p255},
    {"merge_branch", 17, Mode::Async, p256},
    {"open_file_dialog", 14, Mode::Sync, p257},
    {"override_scope", 19, Mode::Async, p258},
    {"parse_change_type", 21, Mode::Async, p259},
    {"parse_commit_message", 20, Mode::Async, p260},
    {"parse_commits_to_changes", 21, Mode::Async, p261},
    {"pause_session", 13, Mode::Async, p262},
    {"plan_for_today_chunks", 6, Mode::Async, p263},
    {"play_timer_sound", 14, Mode::Async, p264},
    {"preview_detailed_tracking_gaps", 7, Mode::Async, p265},
    {"preview_git_tag_operations", 17, Mode::Async, p266},
    {"preview_shortfall_impact", 6, Mode::Async, p267},
    {"preview_tracking_gaps", 7, Mode::Async, p268},
    {"preview_tracking_gaps_with_suggestions", 7, Mode::Async, p269},
    {"push_changes", 18, Mode::Async, p270},
    {"push_to_remote", 21, Mode::Async, p271},
    {"read_build_version_from_vessa", 18, Mode::Async, {}},
    {"read_file_safe", 18, Mode::Async, p273},
    {"register_oauth_callback", 11, Mode::Async, p274},
    {"release_is_git_repository", 21, Mode::Async, {}},
    {"remove_from_index", 18, Mode::Async, p276},
    {"reset_buzzer_color", 5, Mode::Sync, {}},
    {"reset_commit_types_to_defaults", 19, Mode::Async, {}},
    {"reset_scalability_configuration", 28, Mode::Sync, {}},
    {"resume_session", 13, Mode::Async, p280},
    {"run_backend_analysis", 27, Mode::Async, p281},
    {"run_commit_helper", 17, Mode::Async, {}},
    {"run_frontend_analysis", 27, Mode::Async, p283},
    {"run_full_analysis", 27, Mode::Async, {}},
    {"run_individual_validation_check", 23, Mode::Async, p285},
    {"run_pre_release_checks", 23, Mode::Async, p286},
    {"save_birthdate", 2, Mode::Sync, p287},
    {"save_chatgpt_config", 20, Mode::Async, p288},
    {"save_evening_reflection", 14, Mode::Async, p289},
    {"save_exercise_video_url", 14, Mode::Async, p290},
    {"save_json_config_cmd", 2, Mode::Async, p291},
    {"save_modularity_config", 29, Mode::Async, p292},
    {"save_morning_scribing", 14, Mode::Async, p293},
    {"save_oura_entry", 9, Mode::Async, p294},
    {"save_release_config", 21, Mode::Async, p295},
    {"save_scalability_configuration", 28, Mode::Sync, p296},
    {"save_scope_config_command", 19, Mode::Async, p297},
    {"save_session_input_cmd", 13, Mode::Async, p298},
    {"save_visualization_image", 14, Mode::Async, p299},
    {"save_workspace_config", 2, Mode::Async, p300},
    {"search_journal_entries", 14, Mode::Async, p301},
    {"send_email_notification", 21, Mode::Async, p302},
    {"send_release_notification", 21, Mode::Async, p303},
    {"send_slack_notification", 21, Mode::Async, p304},
    {"set_buzzer_color", 5, Mode::Sync, p305},
    {"set_database_url", 2, Mode::Async, p306},
    {"set_oura_token", 10, Mode::Async, p307},
    {"set_supabase_config", 2, Mode::Async, p308},
    {"set_switchbot_secret", 15, Mode::Async, p309},
    {"set_switchbot_token", 15, Mode::Async, p310},
    {"set_vessa_signing_password", 18, Mode::Async, p311},
    {"set_vessa_signing_private_key", 18, Mode::Async, p312},
    {"set_withings_config", 11, Mode::Async, p313},
    {"set_withings_last_sync_date", 11, Mode::Async, p314},
    {"set_withings_oauth_state", 11, Mode::Async, p315},
    {"setup_vessa_signing_environment", 18, Mode::Async, p316},
    {"shared_git_execute_command", 17, Mode::Async, p317},
    {"shared_git_get_ahead_behind_counts", 17, Mode::Async, {}},
    {"shared_git_get_comprehensive_status", 17, Mode::Async, {}},
    {"shared_git_get_current_branch", 17, Mode::Async, {}},
    {"shared_git_get_last_commit", 17, Mode::Async, {}},
    {"shared_git_get_remote_url", 17, Mode::Async, {}},
    {"shared_git_get_repository_info", 17, Mode::Async, p323},
    {"shared_git_get_status", 17, Mode::Async, {}},
    {"shared_git_test_remote_url", 17, Mode::Async, p325},
    {"shared_git_validate_repository", 17, Mode::Async, p326},
    {"shell_open", 11, Mode::Async, p327},
    {"simulate_cleanup", 18, Mode::Async, p328},
    {"start_buzzer", 5, Mode::Sync, p329},
    {"start_evening_session", 13, Mode::Async, p330},
    {"start_event_listener", 3, Mode::Async, p331},
    {"start_morning_session", 13, Mode::Async, p332},
    {"start_tracking", 5, Mode::Async, p333},
    {"stop_analysis_command", 28, Mode::Async, {}},
    {"stop_session", 13, Mode::Async, p335},
    {"store_tokens", 3, Mode::Async, p336},
    {"store_yazio_credentials", 12, Mode::Async, p337},
    {"switch_branch", 17, Mode::Async, p338},
    {"sync_oura_data", 9, Mode::Async, p339},
    {"sync_oura_history", 9, Mode::Async, p340},
    {"sync_oura_smart", 9, Mode::Async, p341},
    {"sync_yazio_nutrition_data", 12, Mode::Async, p342},
    {"test_cargo_modules_dependencies", 29, Mode::Async, {}},
    {"test_changelog_paths", 23, Mode::Async, {}},
    {"test_chatgpt_connection", 20, Mode::Async, p345},
    {"test_deep_link", 11, Mode::Async, p346},
    {"test_token_manager", 3, Mode::Async, p347},
    {"test_yazio_connection", 12, Mode::Async, p348},
    {"toggle_commit_type", 19, Mode::Async, p349},
    {"tuya_control_device", 15, Mode::Async, p350},
    {"tuya_get_auto_refresh_config", 15, Mode::Async, p351},
    {"tuya_get_auto_refresh_status", 15, Mode::Async, p352},
    {"tuya_get_device_properties", 15, Mode::Async, p353},
    {"tuya_get_devices", 15, Mode::Async, p354},
    {"tuya_get_overview", 15, Mode::Async, p355},
    {"tuya_get_rate_limit_info", 15, Mode::Async, p356},
    {"tuya_init", 15, Mode::Async, p357},
    {"tuya_is_connected", 15, Mode::Async, p358},
    {"tuya_refresh_online_devices", 15, Mode::Async, p359},
    {"tuya_start_auto_refresh", 15, Mode::Async, p360},
    {"tuya_stop_auto_refresh", 15, Mode::Async, p361},
    {"tuya_toggle_device", 15, Mode::Async, p362},
    {"tuya_update_auto_refresh_config", 15, Mode::Async, p363},
    {"update_affirmation", 14, Mode::Async, p364},
    {"update_cargo_toml_version", 21, Mode::Async, p365},
    {"update_changelog_file", 21, Mode::Async, p366},
    {"update_commit_config", 20, Mode::Async, p367},
    {"update_commit_type", 19, Mode::Async, p368},
    {"update_dependencies", 24, Mode::Async, p369},
    {"update_gitignore", 18, Mode::Async, p370},
    {"update_journal_entry", 14, Mode::Async, p371},
    {"update_log_config", 4, Mode::Async, p372},
    {"update_package_json_version", 21, Mode::Async, p373},
    {"update_parser_config", 27, Mode::Async, p374},
    {"update_provider_config", 3, Mode::Async, p375},
    {"update_roadmap_item", 16, Mode::Async, p376},
    {"update_tracking_session", 5, Mode::Async, p377},
    {"update_version_files", 21, Mode::Async, p378},
    {"update_version_txt_version", 21, Mode::Async, p379},
    {"upload_visualization", 14, Mode::Async, p380},
    {"validate_ai_config", 20, Mode::Async, p381},
    {"validate_build", 23, Mode::Async, {}},
    {"validate_build_file", 18, Mode::Async, p383},
    {"validate_build_platform", 18, Mode::Async, {}},
    {"validate_build_service_config", 18, Mode::Async, p385},
    {"validate_changelog", 23, Mode::Async, {}},
    {"validate_cleanup_options", 18, Mode::Async, p387},
    {"validate_commit_message", 19, Mode::Async, p388},
    {"validate_dependencies", 23, Mode::Async, {}},
    {"validate_file", 14, Mode::Sync, p390},
    {"validate_git_status", 23, Mode::Async, {}},
    {"validate_tests", 23, Mode::Async, {}},
    {"validate_version", 21, Mode::Async, p393},
    {"validate_version_info", 23, Mode::Async, {}},
    {"wait_for_refresh_completion", 3, Mode::Async, p395},
    {"withings_sync_to_supabase", 11, Mode::Async, p396},
    {"write_file_safe", 18, Mode::Async, p397},
};

// Indexed by the number in the second column of kCommands: abort_release carries 21, which gives
// Release flow, versions and changelog. The position is what counts, so a name can be reworded in
// place but not removed or moved. The slots 0, 8, 22, 25 and 26 keep the later names aligned, and
// no row above uses those numbers. The highest number in use is 29, the last valid index of 30
// entries, so a subsystem numbered 30 needs a larger bound as well.
const std::string_view kSubsystemNames[30] = {
    "",
    "App shell and command dispatch",
    "Settings and workspaces",
    "Database access and OAuth tokens",
    "Logging",
    "Time tracking and the buzzer device",
    "Time budget dashboard",
    "Tracking gaps and aggregation",
    "",
    "Oura sync and daily record",
    "Oura history and streaks",
    "Withings body measurements",
    "Yazio nutrition",
    "Morning and evening routine sessions",
    "Journal, affirmations and media",
    "Smart home",
    "Roadmap",
    "Git repository, branches and tags",
    "Git clean-up and build helpers",
    "Commit composer",
    "Commit message assistance",
    "Release flow, versions and changelog",
    "",
    "Release checks",
    "Dependency updates",
    "",
    "",
    "Code-quality runs",
    "Comment density and code scalability",
    "Modularity analysis",
};

}  // namespace halvo::shell::table
