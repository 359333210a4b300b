#pragma once

#include <array>

// The images that a level first shows in the middle of play. Its set-up loads them all, so that no
// frame has to wait for a file.
namespace keysneak::late_images {

inline constexpr char open_jail_gate[] = "Level_open_gate.png";
inline constexpr char open_exit_gate[] = "Level_wall_open_gate.png";

inline constexpr char sneaking_1[] = "Level_boy_run_front_1.png";
inline constexpr char sneaking_2[] = "Level_boy_run_front_2.png";
inline constexpr char running_home_1[] = "char_back_1.png";
inline constexpr char running_home_2[] = "char_back_2.png";

inline constexpr char black_layer[] = "black_layer.png";
inline constexpr char panel[] = "Pause_back.png";
inline constexpr char pause_title[] = "pause.png";
inline constexpr char complete_title[] = "Level-Complete.png";
inline constexpr char game_over_title[] = "Game-Over.png";
inline constexpr char star_slot[] = "Star_back.png";
inline constexpr char star[] = "star.png";

inline constexpr char refresh[] = "refresh.png";
inline constexpr char home[] = "Home.png";
inline constexpr char resume[] = "resume.png";
inline constexpr char next[] = "Layer-27_0004_next.png";
inline constexpr char sound_on[] = "Layer-27_0001_sound.png";
inline constexpr char sound_off[] = "Layer-27_0005_mute.png";

inline constexpr auto all = std::to_array<const char*>(
    {open_jail_gate, open_exit_gate, sneaking_1, sneaking_2, running_home_1, running_home_2,
     black_layer, panel, pause_title, complete_title, game_over_title, star_slot, star, refresh,
     home, resume, next, sound_on, sound_off});

}  // namespace keysneak::late_images
