// Cutting one 60 MiB frame out of the 64 KiB pieces a socket delivers: each
// byte is scanned once, so the time grows with the frame, not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/shell/bridge_frame.h"

namespace {

void BM_LargeFrameInPieces(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  const std::string piece(64 * 1024, 'x');
  for (auto _ : state) {
    halvo::shell::bridge::FrameReader reader;
    for (std::size_t fed = 0; fed < size; fed += piece.size()) {
      reader.feed(piece);
      benchmark::DoNotOptimize(reader.next());
    }
    reader.feed("\n");
    auto frame = reader.next();
    benchmark::DoNotOptimize(frame);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_LargeFrameInPieces)->Arg(1)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
