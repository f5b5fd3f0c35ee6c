// The ALSA library, opened when RtMidi (linked in from its static library)
// first talks to the sequencer (support/lazy_library.h): the functions RtMidi
// calls, defined here under ALSA's own names.
#include <alsa/asoundlib.h>

#include "library_sonames.h"
#include "support/lazy_library.h"

namespace {
// All the forwarders below share this one object, and the unnamed namespace keeps it private to
// this source file. constinit makes the compiler reject the line unless the object can be
// initialised at compile time. It is therefore ready before any dynamic initialiser runs, and a
// forwarder reached from another file's static constructor doesn't find it half built. Keep the
// constructor argument a constant expression, or the build stops here.
constinit halvo::lazy_library::LazyLibrary alsa_library{HALVO_SONAME_ASOUND};
}  // namespace

// Each row gives the library object, return type, function name, parenthesised parameters and
// parenthesised argument names. The inner parentheses keep their commas from splitting the macro's
// arguments; a function without parameters passes () twice. Types must agree with asoundlib.h,
// which declares the same names. The order of the argument names needs care: in
// snd_seq_control_queue, q, type and value are all int, so swapping two would still compile. Some
// rows serve ALSA's header macros rather than direct calls: snd_seq_start_queue expands to
// snd_seq_control_queue, and the _alloca macros call the _sizeof functions.
HALVO_FORWARD(alsa_library, long, snd_midi_event_decode,
              (snd_midi_event_t* dev, unsigned char* buf, long count, const snd_seq_event_t* ev),
              (dev, buf, count, ev))
HALVO_FORWARD(alsa_library, long, snd_midi_event_encode,
              (snd_midi_event_t* dev, const unsigned char* buf, long count, snd_seq_event_t* ev),
              (dev, buf, count, ev))
HALVO_FORWARD(alsa_library, void, snd_midi_event_free, (snd_midi_event_t* dev), (dev))
HALVO_FORWARD(alsa_library, void, snd_midi_event_init, (snd_midi_event_t* dev), (dev))
HALVO_FORWARD(alsa_library, int, snd_midi_event_new, (size_t bufsize, snd_midi_event_t** rdev), (bufsize, rdev))
HALVO_FORWARD(alsa_library, void, snd_midi_event_no_status, (snd_midi_event_t* dev, int on), (dev, on))
HALVO_FORWARD(alsa_library, int, snd_midi_event_resize_buffer, (snd_midi_event_t* dev, size_t bufsize), (dev, bufsize))
HALVO_FORWARD(alsa_library, int, snd_seq_alloc_named_queue, (snd_seq_t* seq, const char* name), (seq, name))
HALVO_FORWARD(alsa_library, int, snd_seq_client_id, (snd_seq_t* handle), (handle))
HALVO_FORWARD(alsa_library, int, snd_seq_client_info_get_client, (const snd_seq_client_info_t* info), (info))
HALVO_FORWARD(alsa_library, const char*, snd_seq_client_info_get_name, (snd_seq_client_info_t* info), (info))
HALVO_FORWARD(alsa_library, void, snd_seq_client_info_set_client,
              (snd_seq_client_info_t* info, int client),
              (info, client))
HALVO_FORWARD(alsa_library, size_t, snd_seq_client_info_sizeof, (), ())
HALVO_FORWARD(alsa_library, int, snd_seq_close, (snd_seq_t* handle), (handle))
HALVO_FORWARD(alsa_library, int, snd_seq_control_queue,
              (snd_seq_t* seq, int q, int type, int value, snd_seq_event_t* ev),
              (seq, q, type, value, ev))
HALVO_FORWARD(alsa_library, int, snd_seq_create_port, (snd_seq_t* handle, snd_seq_port_info_t* info), (handle, info))
HALVO_FORWARD(alsa_library, int, snd_seq_create_simple_port,
              (snd_seq_t* seq, const char* name, unsigned int caps, unsigned int type),
              (seq, name, caps, type))
HALVO_FORWARD(alsa_library, int, snd_seq_delete_port, (snd_seq_t* handle, int port), (handle, port))
HALVO_FORWARD(alsa_library, int, snd_seq_drain_output, (snd_seq_t* handle), (handle))
HALVO_FORWARD(alsa_library, int, snd_seq_event_input, (snd_seq_t* handle, snd_seq_event_t** ev), (handle, ev))
HALVO_FORWARD(alsa_library, int, snd_seq_event_input_pending,
              (snd_seq_t* seq, int fetch_sequencer),
              (seq, fetch_sequencer))
HALVO_FORWARD(alsa_library, int, snd_seq_event_output, (snd_seq_t* handle, snd_seq_event_t* ev), (handle, ev))
HALVO_FORWARD(alsa_library, int, snd_seq_free_event, (snd_seq_event_t* ev), (ev))
HALVO_FORWARD(alsa_library, int, snd_seq_free_queue, (snd_seq_t* handle, int q), (handle, q))
HALVO_FORWARD(alsa_library, int, snd_seq_get_any_client_info,
              (snd_seq_t* handle, int client, snd_seq_client_info_t* info),
              (handle, client, info))
HALVO_FORWARD(alsa_library, int, snd_seq_get_port_info,
              (snd_seq_t* handle, int port, snd_seq_port_info_t* info),
              (handle, port, info))
HALVO_FORWARD(alsa_library, int, snd_seq_open,
              (snd_seq_t** handle, const char* name, int streams, int mode),
              (handle, name, streams, mode))
HALVO_FORWARD(alsa_library, int, snd_seq_poll_descriptors,
              (snd_seq_t* handle, struct pollfd* pfds, unsigned int space, short events),
              (handle, pfds, space, events))
HALVO_FORWARD(alsa_library, int, snd_seq_poll_descriptors_count, (snd_seq_t* handle, short events), (handle, events))
HALVO_FORWARD(alsa_library, unsigned int, snd_seq_port_info_get_capability, (const snd_seq_port_info_t* info), (info))
HALVO_FORWARD(alsa_library, int, snd_seq_port_info_get_client, (const snd_seq_port_info_t* info), (info))
HALVO_FORWARD(alsa_library, const char*, snd_seq_port_info_get_name, (const snd_seq_port_info_t* info), (info))
HALVO_FORWARD(alsa_library, int, snd_seq_port_info_get_port, (const snd_seq_port_info_t* info), (info))
HALVO_FORWARD(alsa_library, unsigned int, snd_seq_port_info_get_type, (const snd_seq_port_info_t* info), (info))
HALVO_FORWARD(alsa_library, void, snd_seq_port_info_set_capability,
              (snd_seq_port_info_t* info, unsigned int capability),
              (info, capability))
HALVO_FORWARD(alsa_library, void, snd_seq_port_info_set_client, (snd_seq_port_info_t* info, int client), (info, client))
HALVO_FORWARD(alsa_library, void, snd_seq_port_info_set_midi_channels,
              (snd_seq_port_info_t* info, int channels),
              (info, channels))
HALVO_FORWARD(alsa_library, void, snd_seq_port_info_set_name,
              (snd_seq_port_info_t* info, const char* name),
              (info, name))
HALVO_FORWARD(alsa_library, void, snd_seq_port_info_set_port, (snd_seq_port_info_t* info, int port), (info, port))
HALVO_FORWARD(alsa_library, void, snd_seq_port_info_set_timestamp_queue,
              (snd_seq_port_info_t* info, int queue),
              (info, queue))
HALVO_FORWARD(alsa_library, void, snd_seq_port_info_set_timestamp_real,
              (snd_seq_port_info_t* info, int realtime),
              (info, realtime))
HALVO_FORWARD(alsa_library, void, snd_seq_port_info_set_timestamping,
              (snd_seq_port_info_t* info, int enable),
              (info, enable))
HALVO_FORWARD(alsa_library, void, snd_seq_port_info_set_type,
              (snd_seq_port_info_t* info, unsigned int type),
              (info, type))
HALVO_FORWARD(alsa_library, size_t, snd_seq_port_info_sizeof, (), ())
HALVO_FORWARD(alsa_library, void, snd_seq_port_subscribe_free, (snd_seq_port_subscribe_t* ptr), (ptr))
HALVO_FORWARD(alsa_library, int, snd_seq_port_subscribe_malloc, (snd_seq_port_subscribe_t** ptr), (ptr))
HALVO_FORWARD(alsa_library, void, snd_seq_port_subscribe_set_dest,
              (snd_seq_port_subscribe_t* info, const snd_seq_addr_t* addr),
              (info, addr))
HALVO_FORWARD(alsa_library, void, snd_seq_port_subscribe_set_sender,
              (snd_seq_port_subscribe_t* info, const snd_seq_addr_t* addr),
              (info, addr))
HALVO_FORWARD(alsa_library, void, snd_seq_port_subscribe_set_time_real,
              (snd_seq_port_subscribe_t* info, int val),
              (info, val))
HALVO_FORWARD(alsa_library, void, snd_seq_port_subscribe_set_time_update,
              (snd_seq_port_subscribe_t* info, int val),
              (info, val))
HALVO_FORWARD(alsa_library, int, snd_seq_query_next_client,
              (snd_seq_t* handle, snd_seq_client_info_t* info),
              (handle, info))
HALVO_FORWARD(alsa_library, int, snd_seq_query_next_port,
              (snd_seq_t* handle, snd_seq_port_info_t* info),
              (handle, info))
HALVO_FORWARD(alsa_library, void, snd_seq_queue_tempo_set_ppq, (snd_seq_queue_tempo_t* info, int ppq), (info, ppq))
HALVO_FORWARD(alsa_library, void, snd_seq_queue_tempo_set_tempo,
              (snd_seq_queue_tempo_t* info, unsigned int tempo),
              (info, tempo))
HALVO_FORWARD(alsa_library, size_t, snd_seq_queue_tempo_sizeof, (), ())
HALVO_FORWARD(alsa_library, int, snd_seq_set_client_name, (snd_seq_t* seq, const char* name), (seq, name))
HALVO_FORWARD(alsa_library, int, snd_seq_set_port_info,
              (snd_seq_t* handle, int port, snd_seq_port_info_t* info),
              (handle, port, info))
HALVO_FORWARD(alsa_library, int, snd_seq_set_queue_tempo,
              (snd_seq_t* handle, int q, snd_seq_queue_tempo_t* tempo),
              (handle, q, tempo))
HALVO_FORWARD(alsa_library, int, snd_seq_subscribe_port,
              (snd_seq_t* handle, snd_seq_port_subscribe_t* sub),
              (handle, sub))
HALVO_FORWARD(alsa_library, int, snd_seq_unsubscribe_port,
              (snd_seq_t* handle, snd_seq_port_subscribe_t* sub),
              (handle, sub))
