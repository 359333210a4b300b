#pragma once

// The only state that outlives a scene.
namespace keysneak {

inline int MUSIC = 1;              // 1 with the sound on, 0 with it off; never stored
inline int Level = 0;              // how many levels have been completed in sequence
inline int Current_Level_Int = 0;  // the next level to complete
inline int Is_Levevl = 0;          // the level whose Next button was pressed last, or 0

}  // namespace keysneak
