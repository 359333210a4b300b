#pragma once

#include <SDL.h>
#include <benchmark/benchmark.h>

namespace bench {

// A frame of level 10 during a sweep.
void draw_as_the_game(benchmark::State& state, SDL_Renderer* renderer);
void draw_plainly(benchmark::State& state, SDL_Renderer* renderer);
// The largest difference between those two pictures in any colour of any pixel, out of 255.
int picture_difference(SDL_Renderer* renderer);

// A frame of level 10 without its drawing.
void advance_playing(benchmark::State& state);
void advance_paused(benchmark::State& state, double seconds_paused);

// A progress file of as many keys as 64 KiB hold: read, and merged with another game's.
void read_store(benchmark::State& state);
void merge_stores(benchmark::State& state);

// Times a program beside this one up to its first frame, and takes its figures as counters. One
// that shows no frame says its first line once its work is done.
void launch(benchmark::State& state, const char* command, bool cold_shaders);

}  // namespace bench
