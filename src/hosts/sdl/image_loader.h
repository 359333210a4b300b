#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hosts/sdl/trimmed_image.h"
#include "platform/services.h"

namespace hosts {

// Decodes images on a few threads of its own, in the order in which they were asked for but for
// one that a frame needs, which goes first, and uploads them on the caller's thread, a little at a
// time, so that no frame waits for a file. The decoded pixels that wait for their upload are held
// to a bound. What libpng finds amiss in a file that it reads all the same goes to the log as the
// image is uploaded, once.
class ImageLoader {
 public:
  // Large images decode one at a time: any one of them alone may go beyond it.
  static constexpr std::size_t pixel_bytes_to_hold = 16 << 20;

  explicit ImageLoader(platform::Log& log);
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;
  ~ImageLoader();

  // Only the header is read at once, so a missing file throws here. One that the next frame is sure
  // to wait for decodes beside the others, whatever the bound.
  enum class Need { later, next_frame };
  std::unique_ptr<TrimmedImage> load(const std::filesystem::path& file, Need need = Need::later);
  // Pixels that are already at hand, such as a line of text. `name` says what they are, for errors.
  std::unique_ptr<TrimmedImage> adopt(OwnedSurface pixels, std::string name);
  // Uploads what has been decoded, a step at least, until that time has passed.
  void upload_for(SDL_Renderer* renderer, std::chrono::steady_clock::duration budget);
  // Puts it first, to decode beside the others whatever the bound, for a frame that will wait.
  void need(const TrimmedImage& image);
  // Waits until the image is uploaded. Throws if it could not be decoded.
  void finish(SDL_Renderer* renderer, const TrimmedImage& image);
  // Of an image that is going, uploaded or not.
  void forget(const TrimmedImage& image);
  // Whether one went since the last call.
  bool take_whether_any_went() { return std::exchange(any_went_, false); }

  // Waits until every image is uploaded.
  void finish_all(SDL_Renderer* renderer);
  // Of the pixels that wait for their upload, once every thread has seen that none may start. It
  // tells whether they keep to their bound.
  std::size_t settled_pixel_bytes();

 private:
  enum class State { waiting, decoding, decoded };
  // A job is shared with the decoding threads in four ways, one for each part.
  struct Job {
    // Never change.
    std::filesystem::path file;  // empty for pixels that were at hand
    std::string name;            // for errors and warnings
    // Only under mutex_.
    struct Shared {
      State state = State::waiting;
      std::size_t bytes = 0;  // of pixels, counted in bytes_held_ from the start of decoding
      bool needed = false;    // by a frame that waits for it
      bool forgotten = false;
    } shared;
    // A decoding thread fills this in, and sets the state to decoded in the same hold of the lock.
    // From then on only the game's thread touches it, without the lock.
    struct Decoded {
      OwnedSurface surface;
      Coverage coverage;
      std::string warning;
      std::exception_ptr error;
    } decoded;
    // Only the game's thread touches this.
    TrimmedImage* image;  // null once it is forgotten
  };
  using Jobs = std::list<Job>;

  void decode();
  Jobs::iterator next_to_decode();
  Jobs::iterator find_in_state(State state);
  Jobs::iterator job_of(const TrimmedImage& image);
  // Its texture, or a band of it. Returns whether it is done with. Rethrows a failure to decode.
  bool upload_step(SDL_Renderer* renderer, Jobs::iterator job, bool at_once);
  void finish_job(Jobs::iterator job);
  // Under the lock, of one whose bytes are held: they go with it.
  void drop(Jobs::iterator job);
  // Of a change that may let a thread start a job, or stop. Each looks again before it counts as
  // idle.
  void tell_threads();

  platform::Log& log_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable idle_changed_;
  Jobs jobs_;
  std::size_t bytes_held_ = 0;  // by the jobs that are decoding or decoded
  std::uint64_t changes_ = 0;   // told to the threads
  std::size_t idle_ = 0;        // threads that have looked since the last, and found nothing to do
  bool stopping_ = false;
  bool any_went_ = false;  // only the game's thread touches it
  // SDL's own, since SDL frees what it keeps for a thread only when a thread of its own ends.
  std::vector<SDL_Thread*> workers_;
};

}  // namespace hosts
