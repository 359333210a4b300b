#include "hosts/sdl/image_loader.h"

#include <algorithm>

#include "hosts/sdl/image_file.h"

namespace hosts {
namespace {

constexpr int decoding_threads = 3;

}  // namespace

ImageLoader::ImageLoader(platform::Log& log) : log_(log) {
  const auto run = [](void* loader) {
    static_cast<ImageLoader*>(loader)->decode();
    return 0;
  };
  for (int i = 0; i < decoding_threads; ++i) {
    if (SDL_Thread* worker = SDL_CreateThread(run, "decoding", this)) workers_.push_back(worker);
  }
  if (workers_.empty()) {
    fail_with_sdl_error("cannot start a thread to decode images", "the system gave none");
  }
}

ImageLoader::~ImageLoader() {
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
    tell_threads();
  }
  for (SDL_Thread* worker : workers_) SDL_WaitThread(worker, nullptr);
}

std::unique_ptr<TrimmedImage> ImageLoader::load(const std::filesystem::path& file, Need need) {
  const platform::Size size = png_size(file);
  auto image = std::make_unique<TrimmedImage>(size, *this);
  {
    const std::scoped_lock lock(mutex_);
    // While it decodes: the rows that it writes and a copy of the kept ones, at most. The size is
    // bounded, so this cannot overflow.
    const auto bytes = static_cast<std::size_t>(size.width) *
                       static_cast<std::size_t>(size.height) * 2 * sizeof(Uint32);
    jobs_.push_back({.file = file,
                     .name = file.string(),
                     .shared = {.bytes = bytes, .needed = need == Need::next_frame},
                     .decoded = {},
                     .image = image.get()});
    tell_threads();
  }
  return image;
}

std::unique_ptr<TrimmedImage> ImageLoader::adopt(OwnedSurface pixels, std::string name) {
  auto image = std::make_unique<TrimmedImage>(
      platform::Size{static_cast<float>(pixels->w), static_cast<float>(pixels->h)}, *this);
  Job job{.file = {},
          .name = std::move(name),
          .shared = {.state = State::decoded},
          .decoded = {},
          .image = image.get()};
  Kept kept = keep(*pixels);
  pixels.reset();
  job.decoded.surface = std::move(kept.pixels);
  job.decoded.coverage = kept.coverage;
  if (job.decoded.surface) {
    job.shared.bytes =
        static_cast<std::size_t>(job.decoded.surface->h * job.decoded.surface->pitch);
  }
  const std::scoped_lock lock(mutex_);
  bytes_held_ += job.shared.bytes;
  jobs_.push_back(std::move(job));
  return image;
}

void ImageLoader::upload_for(SDL_Renderer* renderer, std::chrono::steady_clock::duration budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  do {
    Jobs::iterator job;
    bool needed = false;
    {
      const std::scoped_lock lock(mutex_);
      job = find_in_state(State::decoded);
      if (job == jobs_.end()) return;
      needed = job->shared.needed;
    }
    upload_step(renderer, job, needed);
  } while (std::chrono::steady_clock::now() < deadline);
}

void ImageLoader::need(const TrimmedImage& image) {
  {
    const std::scoped_lock lock(mutex_);
    const Jobs::iterator job = job_of(image);
    if (job == jobs_.end()) return;
    jobs_.splice(jobs_.begin(), jobs_, job);  // next for the threads, whatever it holds
    job->shared.needed = true;
    tell_threads();
  }
}

void ImageLoader::finish(SDL_Renderer* renderer, const TrimmedImage& image) {
  need(image);
  std::unique_lock lock(mutex_);
  const Jobs::iterator job = job_of(image);
  if (job == jobs_.end()) return;
  for (;;) {
    // While it decodes, others that are ready are uploaded: the frame waits anyway.
    Jobs::iterator ready;
    changed_.wait(lock, [&] {
      ready = job->shared.state == State::decoded ? job : find_in_state(State::decoded);
      return ready != jobs_.end();
    });
    const bool is_this_one = ready == job;
    const bool needed = ready->shared.needed;
    lock.unlock();
    if (upload_step(renderer, ready, needed) && is_this_one) return;
    lock.lock();
  }
}

void ImageLoader::forget(const TrimmedImage& image) {
  any_went_ = true;
  OwnedSurface surface;
  {
    const std::scoped_lock lock(mutex_);
    const Jobs::iterator job = job_of(image);
    if (job == jobs_.end()) return;
    job->image = nullptr;
    job->shared.forgotten = true;
    if (job->shared.state == State::decoding) return;  // its thread drops it when done
    if (job->shared.state == State::decoded) bytes_held_ -= job->shared.bytes;
    surface = std::move(job->decoded.surface);
    jobs_.erase(job);
    tell_threads();
  }
}

void ImageLoader::finish_all(SDL_Renderer* renderer) {
  for (;;) {
    const TrimmedImage* image = nullptr;
    {
      const std::scoped_lock lock(mutex_);
      const auto job = std::ranges::find_if(jobs_, [](const Job& job) { return job.image; });
      if (job == jobs_.end()) return;
      image = job->image;
    }
    finish(renderer, *image);
  }
}

std::size_t ImageLoader::settled_pixel_bytes() {
  std::unique_lock lock(mutex_);
  // Not whether one could start, so that a change that none was told of shows in the bytes rather
  // than as a wait for ever.
  idle_changed_.wait(lock, [&] { return idle_ == workers_.size(); });
  return bytes_held_;
}

void ImageLoader::decode() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Jobs::iterator job;
    while (!stopping_ && (job = next_to_decode()) == jobs_.end()) {
      const std::uint64_t seen = changes_;
      ++idle_;
      idle_changed_.notify_all();
      changed_.wait(lock, [&] { return changes_ != seen; });
    }
    if (stopping_) return;
    job->shared.state = State::decoding;
    bytes_held_ += job->shared.bytes;
    const std::filesystem::path file = job->file;
    lock.unlock();

    // Only the kept pixels wait for the upload: of some images hardly any.
    LoadedPng loaded;
    std::exception_ptr error;
    try {
      loaded = load_kept(file);
    } catch (...) {
      error = std::current_exception();
    }
    OwnedSurface& surface = loaded.kept.pixels;

    lock.lock();
    if (job->shared.forgotten) {
      drop(job);
      lock.unlock();
      surface.reset();
      lock.lock();
    } else {
      bytes_held_ -= job->shared.bytes;
      job->shared.bytes = surface ? static_cast<std::size_t>(surface->h * surface->pitch) : 0;
      bytes_held_ += job->shared.bytes;
      job->decoded = {std::move(surface), loaded.kept.coverage, std::move(loaded.warning), error};
      job->shared.state = State::decoded;
    }
    tell_threads();
  }
}

// The first in line, once there is room for its pixels. Beyond the bound one image decodes at a
// time, and the one that a frame waits for at once.
ImageLoader::Jobs::iterator ImageLoader::next_to_decode() {
  const auto job = find_in_state(State::waiting);
  if (job == jobs_.end()) return job;
  const bool fits = job->shared.needed || bytes_held_ == 0 ||
                    bytes_held_ + job->shared.bytes <= pixel_bytes_to_hold;
  return fits ? job : jobs_.end();
}

ImageLoader::Jobs::iterator ImageLoader::find_in_state(State state) {
  return std::ranges::find_if(jobs_, [&](const Job& job) { return job.shared.state == state; });
}

ImageLoader::Jobs::iterator ImageLoader::job_of(const TrimmedImage& image) {
  return std::ranges::find(jobs_, &image, &Job::image);
}

bool ImageLoader::upload_step(SDL_Renderer* renderer, Jobs::iterator job, bool at_once) {
  if (job->decoded.error) {
    const std::exception_ptr error = job->decoded.error;
    finish_job(job);
    std::rethrow_exception(error);
  }
  if (!job->decoded.warning.empty()) {
    log_.warn(job->name + ": " + std::exchange(job->decoded.warning, {}));
  }
  job->image->upload_step(renderer, job->decoded.coverage, job->decoded.surface.get(), at_once,
                          job->name);
  if (!job->image->is_uploaded()) return false;
  finish_job(job);  // its pixels go as soon as they are in the texture
  return true;
}

void ImageLoader::finish_job(Jobs::iterator job) {
  OwnedSurface surface;
  {
    const std::scoped_lock lock(mutex_);
    surface = std::move(job->decoded.surface);
    drop(job);
    tell_threads();
  }
}

void ImageLoader::drop(Jobs::iterator job) {
  bytes_held_ -= job->shared.bytes;
  jobs_.erase(job);
}

// In the same hold of the lock as the change: else the threads could seem settled between the two.
void ImageLoader::tell_threads() {
  ++changes_;
  idle_ = 0;
  changed_.notify_all();
}

}  // namespace hosts
