#pragma once

#include <array>

// The images that a level first shows in the middle of play. It asks for them before they show, so
// that no frame has to wait for a file.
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

// Play shows these from its first second on, as the fade into the level ends: the set-up asks.
inline constexpr auto of_play = std::to_array<const char*>(
    {open_jail_gate, sneaking_1, sneaking_2, running_home_1, running_home_2});
// Only the pause and the endings show these. They are asked for once the fade is over, so that its
// dark middle does not hold them too; the pause's first, since it can come first, and of them the
// largest.
inline constexpr auto of_pause_and_endings = std::to_array<const char*>(
    {panel, black_layer, pause_title, refresh, home, resume, sound_on, sound_off, game_over_title,
     complete_title, star_slot, star, next, open_exit_gate});

}  // namespace keysneak::late_images
