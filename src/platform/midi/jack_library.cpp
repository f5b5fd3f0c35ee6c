// The JACK library, which RtMidi (linked in from its static library) calls
// only for a JACK client; the application opens ALSA clients, so it is opened
// only if that ever changes (support/lazy_library.h). The functions RtMidi
// calls, defined here under JACK's own names.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <cstdarg>

#include "library_sonames.h"
#include "support/lazy_library.h"

namespace {
// Constant-initialised, so forwarders can use it whatever the order of static constructors.
// Constructing it at compile time also means that no library is opened at program start just
// because these definitions are linked in.
constinit halvo::lazy_library::LazyLibrary jack_library{HALVO_SONAME_JACK};
}  // namespace

// As in the ALSA forwarders, a row lists library, return type, name, parameters and arguments, and
// the argument order must follow the parameters. Names such as a0 only connect the two lists.
// jack_client_open is missing from the rows because its trailing "..." has no names to pass on; it
// is written out by hand below.
HALVO_FORWARD(jack_library, int, jack_activate, (jack_client_t* client), (client))
HALVO_FORWARD(jack_library, int, jack_client_close, (jack_client_t* client), (client))
HALVO_FORWARD(jack_library, int, jack_connect,
              (jack_client_t* a0, const char* source_port, const char* destination_port),
              (a0, source_port, destination_port))
HALVO_FORWARD(jack_library, void, jack_free, (void* ptr), (ptr))
HALVO_FORWARD(jack_library, const char**, jack_get_ports,
              (jack_client_t* a0, const char* port_name_pattern, const char* type_name_pattern, unsigned long flags),
              (a0, port_name_pattern, type_name_pattern, flags))
HALVO_FORWARD(jack_library, jack_time_t, jack_get_time, (), ())
HALVO_FORWARD(jack_library, void, jack_midi_clear_buffer, (void* port_buffer), (port_buffer))
HALVO_FORWARD(jack_library, int, jack_midi_event_get,
              (jack_midi_event_t* event, void* port_buffer, uint32_t event_index),
              (event, port_buffer, event_index))
HALVO_FORWARD(jack_library, jack_midi_data_t*, jack_midi_event_reserve,
              (void* port_buffer, jack_nframes_t time, size_t data_size),
              (port_buffer, time, data_size))
HALVO_FORWARD(jack_library, jack_nframes_t, jack_midi_get_event_count, (void* port_buffer), (port_buffer))
HALVO_FORWARD(jack_library, void*, jack_port_get_buffer, (jack_port_t* a0, jack_nframes_t a1), (a0, a1))
HALVO_FORWARD(jack_library, const char*, jack_port_name, (const jack_port_t* port), (port))
HALVO_FORWARD(jack_library, int, jack_port_name_size, (), ())
HALVO_FORWARD(jack_library, jack_port_t*, jack_port_register,
              (jack_client_t* client, const char* port_name, const char* port_type, unsigned long flags,
               unsigned long buffer_size),
              (client, port_name, port_type, flags, buffer_size))
HALVO_FORWARD(jack_library, int, jack_port_rename,
              (jack_client_t* client, jack_port_t* port, const char* port_name),
              (client, port, port_name))
HALVO_FORWARD(jack_library, int, jack_port_unregister, (jack_client_t* a0, jack_port_t* a1), (a0, a1))
HALVO_FORWARD(jack_library, jack_ringbuffer_t*, jack_ringbuffer_create, (size_t sz), (sz))
HALVO_FORWARD(jack_library, void, jack_ringbuffer_free, (jack_ringbuffer_t* rb), (rb))
HALVO_FORWARD(jack_library, size_t, jack_ringbuffer_peek,
              (jack_ringbuffer_t* rb, char* dest, size_t cnt),
              (rb, dest, cnt))
HALVO_FORWARD(jack_library, size_t, jack_ringbuffer_read,
              (jack_ringbuffer_t* rb, char* dest, size_t cnt),
              (rb, dest, cnt))
HALVO_FORWARD(jack_library, void, jack_ringbuffer_read_advance, (jack_ringbuffer_t* rb, size_t cnt), (rb, cnt))
HALVO_FORWARD(jack_library, size_t, jack_ringbuffer_read_space, (const jack_ringbuffer_t* rb), (rb))
HALVO_FORWARD(jack_library, size_t, jack_ringbuffer_write,
              (jack_ringbuffer_t* rb, const char* src, size_t cnt),
              (rb, src, cnt))
HALVO_FORWARD(jack_library, size_t, jack_ringbuffer_write_space, (const jack_ringbuffer_t* rb), (rb))
HALVO_FORWARD(jack_library, int, jack_set_process_callback,
              (jack_client_t* client, JackProcessCallback process_callback, void* arg),
              (client, process_callback, arg))

// The arguments after `status` are read by the options: JackServerName is
// followed by the server's name.
extern "C" jack_client_t* jack_client_open(const char* client_name, jack_options_t options, jack_status_t* status,
                                           ...) {
  // A function-local static: the lookup happens on the first call, concurrent first callers wait
  // for it, and later calls reuse the pointer. decltype takes the type from JACK's header,
  // including the "...", so calls through the pointer use the variadic calling convention the real
  // function expects.
  static auto* const real = halvo::lazy_library::resolve<decltype(jack_client_open)>(jack_library, "jack_client_open");
  // The options are bit flags, so the test masks one bit instead of comparing: JackNoStartServer |
  // JackServerName is 1 | 4 = 5, and 5 & 4 is nonzero. Without the bit the caller need not have
  // passed a further argument, and reading one that is absent is undefined behaviour, so va_arg is
  // not touched.
  if (!(options & JackServerName)) return real(client_name, options, status);
  va_list args;
  // va_start must be given the last named parameter; if the signature gains one after status,
  // change it here too.
  va_start(args, status);
  const char* server_name = va_arg(args, const char*);
  // Has to run in this function before it returns. server_name stays usable afterwards, because it
  // points to the caller's string and not into the argument list.
  va_end(args);
  // A va_list cannot be handed to a function that takes "...", so the name is passed again as an
  // ordinary argument, in the first variadic place, where JACK looks for it.
  return real(client_name, options, status, server_name);
}
