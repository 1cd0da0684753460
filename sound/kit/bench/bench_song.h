#pragma once
// The songs of the kit's benchmarks and CADENZA's, and the peer players run on them as
// processes, so both benchmark programs time the same files the same way.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kit::bench {

// Eight patterns of `channels` channels (each with its own instrument), about a minute.
std::vector<uint8_t> BenchSong(int channels);
// The song written to a file in the temporary directory.
std::filesystem::path SongFile(int channels);
// Seconds of sound in the song, as the kit's player plays it.
double SongSeconds(int channels);

// Runs `command` (with @SONG@ the song file of state.range(0) channels) once per
// iteration and counts seconds of sound made per second; skipped when `program` is not
// installed. The file the command writes, `output` (@SONG@ as in the command), is removed
// before every run outside the timing, so that each player writes a new file as a first
// rendering does, none paying for or sparing itself the last run's file.
void TimeSongCommand(benchmark::State& state, const std::string& program,
                     const std::string& command, const std::string& output);

}  // namespace kit::bench
