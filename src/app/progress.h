#pragma once

namespace keysneak {

inline constexpr char first_run_marker_key[] = "isRunMoreThanOnce";
inline constexpr char level_key[] = "Get_Level";
inline constexpr char current_level_key[] = "Get_Current_Level";

// Fills `Level` and `Current_Level_Int` from the store, which a first run sets up, and makes the
// two agree in the store too. Whatever can be read of the progress is kept.
void load_progress();
// Only the next level in sequence counts, so the progress never goes down.
void save_completion(int level_number);

}  // namespace keysneak
