#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "hosts/sdl/trimmed_image.h"

namespace hosts {

// Decodes images on a few threads of its own, in the order in which they were asked for, and
// uploads them on the caller's thread, a little at a time, so that no frame waits for a file. Its
// textures and the decoded pixels that wait for their upload are held to one bound.
class ImageLoader {
 public:
  ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;
  ~ImageLoader();

  // Only the header is read at once, so a missing file throws here.
  std::unique_ptr<TrimmedImage> load(const std::filesystem::path& file);
  // Pixels that are already at hand, such as a line of text.
  std::unique_ptr<TrimmedImage> adopt(OwnedSurface pixels);
  // Uploads what has been decoded until that time has passed.
  void upload_for(SDL_Renderer* renderer, std::chrono::steady_clock::duration budget);
  // Waits until the image is uploaded. Throws if it could not be decoded.
  void finish(SDL_Renderer* renderer, const TrimmedImage& image);
  // Of an image that is going, uploaded or not.
  void forget(const TrimmedImage& image);

 private:
  enum class State { waiting, decoding, decoded };
  struct Job {
    std::filesystem::path file;
    TrimmedImage* image;  // null once it is forgotten
    std::size_t bytes;
    State state = State::waiting;
    OwnedSurface surface;
    Coverage coverage;
    std::exception_ptr error;
    bool started_upload = false;
    bool needed = false;  // by a frame that waits for it
  };
  using Jobs = std::list<Job>;

  void decode();
  Jobs::iterator next_to_decode();
  Jobs::iterator job_of(const TrimmedImage& image);
  // One band of it, or all; rethrows a failure to decode.
  void upload(SDL_Renderer* renderer, Jobs::iterator job, bool whole);
  void finish_job(Jobs::iterator job);

  std::mutex mutex_;
  std::condition_variable changed_;
  Jobs jobs_;
  std::size_t bytes_held_ = 0;  // by the jobs that are decoding or decoded
  std::size_t texture_bytes_ = 0;
  bool stopping_ = false;
  // SDL's own, since SDL frees what it keeps for a thread only when a thread of its own ends.
  std::vector<SDL_Thread*> workers_;
};

}  // namespace hosts
