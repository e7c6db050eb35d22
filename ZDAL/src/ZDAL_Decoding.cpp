/*
 * Carries streamed voices from opening to the end of decoding. AddTask and PostMessage leave work
 * in a worker's incoming and pending lists under that worker's lock, and StepWorker takes both
 * over at the start of a step, so the decoding itself runs without the lock. A task that ends
 * moves to the finished list and waits there for CollectFinished. The playing side learns of ends
 * and failures through the flags on the buffer queue.
 */
#include "ZDAL/src/ZDAL_Decoding.h"

#include "ZDAL/src/ZDAL_Mixer.h"

#include <chrono>

DecodingTask::DecodingTask(std::unique_ptr<CompressedAudioStream> stream, BufferQueue* queue, std::uint32_t voiceId)
    : stream_(std::move(stream)), queue_(queue), voiceId_(voiceId) {}

// Opening is polled: OpenStream is called in one step and its outcome is read from the next step
// on, so a slow open does not hold up the worker's other tasks here.
void DecodingTask::Step() {
    switch (state_) {
        case kTaskCreated:
            state_ = kTaskOpening;
            stream_->OpenStream();
            break;
        case kTaskOpening:
            if (stream_->State() == kStreamReady) {
                state_ = kTaskRunning;
            } else if (stream_->State() == kStreamFailed) {
                queue_->SetQueueFlags(kQueueDecoderFinished);
                state_ = kTaskFailed;
            }
            break;
        case kTaskRunning:
            Run();
            break;
        default:
            break;
    }
}

// The order matters: messages first, so that a seek or close takes effect in this step, then the
// check for a released source, then the stream's state, and decoding last. Messages left over once
// the stream is no longer open stay unread.
void DecodingTask::Run() {
    while (!messages_.empty() && stream_->IsOpen()) {
        const VoiceMessage m = messages_.front();
        messages_.pop_front();
        switch (m.kind) {
            case kVoiceMessageLooping:
                stream_->SetLooping(m.flag);
                break;
            case kVoiceMessageLoopStart:
                stream_->SetLoopStartSeconds(m.seconds);
                break;
            case kVoiceMessageLoopEnd:
                stream_->SetLoopEndSeconds(m.seconds);
                break;
            case kVoiceMessageSeek:
                // What was decoded for the old position is not played.
                queue_->RecycleFilledChunks();
                stream_->SeekSeconds(m.seconds);
                break;
            case kVoiceMessageClose:
                stream_->CloseStream();
                break;
            default:
                break;
        }
    }
    if (stream_->IsOpen() && (queue_->QueueFlags() & kQueueSourceReleased)) stream_->CloseStream();
    switch (stream_->State()) {
        case kStreamClosed:
            queue_->SetQueueFlags(kQueueDecoderFinished);
            state_ = kTaskFinished;
            return;
        case kStreamFailed:
            queue_->SetQueueFlags(kQueueDecoderFinished);
            state_ = kTaskFailed;
            return;
        // The task stays in the running state, so a later seek message can still bring the stream
        // back from its end.
        case kStreamAtEnd:
            queue_->SetQueueFlags(kQueueStreamEnded);
            return;
        default:
            break;
    }
    queue_->ClearStreamEnd();
    // Runs until the queue has no free chunk. As the queue owns two chunks, this bounds how far
    // decoding gets ahead of playback.
    while (PcmChunk* chunk = queue_->TakeFreeChunk()) {
        stream_->DecodeInto(*chunk);
        if (stream_->State() == kStreamReady) {
            queue_->ClearStreamEnd();
            queue_->PutFilledChunk(chunk);
            continue;
        }
        if (stream_->State() == kStreamAtEnd) {
            if (chunk->written == 0)
                queue_->ReturnChunk(chunk);
            else
                queue_->PutFilledChunk(chunk);
            // Set after the last chunk is queued, so that whoever sees the flag can already find
            // that chunk.
            queue_->SetQueueFlags(kQueueStreamEnded);
            return;
        }
        queue_->ReturnChunk(chunk);
        queue_->SetQueueFlags(kQueueDecoderFinished);
        state_ = kTaskFailed;
        return;
    }
}

DecodingTaskManager::DecodingTaskManager(bool threaded) : threaded_(threaded) {
    Restart();
}

DecodingTaskManager::~DecodingTaskManager() {
    Stop();
}

// The manager pointer is stored before the thread starts because Loop reads it at once.
void DecodingTaskManager::StartWorker(Worker* w) {
    w->manager = this;
    if (threaded_) w->thread.Start(Loop, w);
}

void DecodingTaskManager::Restart() {
    {
        // Cleared before workers are made, or a new worker would leave its loop after one step.
        std::lock_guard<std::mutex> lock(waitLock_);
        stopping_ = false;
    }
    while (static_cast<int>(workers_.size()) < kWorkers) {
        workers_.push_back(std::make_unique<Worker>());
        StartWorker(workers_.back().get());
    }
}

// Setting the flag under waitLock_ keeps a worker that is about to sleep from missing the wake-up.
// The threads are joined before the workers they use are destroyed, and tasks not yet collected
// are destroyed with them.
void DecodingTaskManager::Stop() {
    {
        std::lock_guard<std::mutex> lock(waitLock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w->thread.Join();
    workers_.clear();
}

void DecodingTaskManager::Loop(void* argument) {
    auto* w = static_cast<Worker*>(argument);
    DecodingTaskManager* m = w->manager;
    while (!w->thread.StopRequested()) {
        // Taken before the step, so decoding time counts towards the 16 ms: a step of 5 ms is
        // followed by a wait of 11 ms.
        const auto t0 = std::chrono::steady_clock::now();
        StepWorker(*w);
        std::unique_lock<std::mutex> lock(m->waitLock_);
        // With nothing to decode the worker sleeps until a task is added (AddTask counts them
        // under this lock after the task is in place), so that idle workers cost nothing.
        const std::uint64_t seen = m->added_;
        bool idle = false;
        {
            // Takes the worker's lock inside waitLock_. AddTask releases the worker's lock before
            // it takes waitLock_, and that order must stay so to rule out a deadlock.
            ZdalLock own(w->lock);
            idle = w->active.empty() && w->incoming.empty() && w->pending.empty();
        }
        if (idle)
            m->wake_.wait(lock, [&] { return m->stopping_ || m->added_ != seen; });
        else
            m->wake_.wait_until(lock, t0 + std::chrono::nanoseconds(kStepNs), [&] { return m->stopping_; });
        if (m->stopping_) break;
    }
}

// Picks the worker with the fewest active and incoming tasks, the first one on a tie: counts of 2,
// 1, 1, 3 choose the second. After Stop there are no workers and the task is destroyed.
void DecodingTaskManager::AddTask(std::unique_ptr<DecodingTask> task) {
    if (!task || workers_.empty()) return;
    Worker* best = nullptr;
    int fewest = 0;
    for (auto& w : workers_) {
        ZdalLock lock(w->lock);
        const int n = static_cast<int>(w->active.size() + w->incoming.size());
        if (!best || n < fewest) {
            best = w.get();
            fewest = n;
        }
    }
    {
        ZdalLock lock(best->lock);
        best->incoming.push_back(std::move(task));
    }
    {
        std::lock_guard<std::mutex> lock(waitLock_);
        ++added_;
    }
    wake_.notify_all();
}

// Needs no wake-up: a message is accepted only where a task is active or incoming, and such a
// worker is not in the open-ended sleep.
void DecodingTaskManager::PostMessage(std::uint32_t voiceId, const VoiceMessage& message) {
    for (auto& w : workers_) {
        ZdalLock lock(w->lock);
        auto holds = [&](const std::vector<std::unique_ptr<DecodingTask>>& list) {
            for (const auto& t : list)
                if (t->VoiceId() == voiceId) return true;
            return false;
        };
        if (holds(w->active) || holds(w->incoming)) {
            w->pending.emplace_back(voiceId, message);
            return;
        }
        if (holds(w->finished)) {
            ZDAL_Log(kZdalLogWarning,
                     "Warning: Message for sound with id %d was rejected as it has finished and is waiting to "
                     "deinitialise\n",
                     static_cast<int>(voiceId));
            return;
        }
    }
    ZDAL_Log(kZdalLogError, "Error: Could not find decoding task for sound with id %d\n", static_cast<int>(voiceId));
}

void DecodingTaskManager::CollectFinished(std::vector<std::unique_ptr<DecodingTask>>* out) {
    for (auto& w : workers_) {
        ZdalLock lock(w->lock);
        for (auto& t : w->finished) out->push_back(std::move(t));
        w->finished.clear();
    }
}

int DecodingTaskManager::TaskCount(int worker) {
    if (worker < 0 || worker >= static_cast<int>(workers_.size())) return 0;
    Worker& w = *workers_[worker];
    ZdalLock lock(w.lock);
    return static_cast<int>(w.active.size() + w.incoming.size());
}

void DecodingTaskManager::Step(int worker) {
    if (worker >= 0 && worker < static_cast<int>(workers_.size())) StepWorker(*workers_[worker]);
}

// The bare pointers in the running list stay valid without the lock because tasks leave the active
// list only here. Two threads must not step the same worker at once.
void DecodingTaskManager::StepWorker(Worker& w) {
    w.manager->steps_.fetch_add(1, std::memory_order_relaxed);
    std::vector<DecodingTask*>& run = w.running;
    run.clear();
    {
        ZdalLock lock(w.lock);
        // Merged before the messages are handed out, so a message posted right after AddTask finds
        // its task.
        for (auto& t : w.incoming) w.active.push_back(std::move(t));
        w.incoming.clear();
        for (auto& [voice, message] : w.pending)
            for (auto& t : w.active)
                if (t->VoiceId() == voice) {
                    t->Post(message);
                    break;
                }
        w.pending.clear();
        for (auto& t : w.active) run.push_back(t.get());
    }
    for (DecodingTask* t : run) {
        t->Step();
        if (t->State() == kTaskFinished || t->State() == kTaskFailed) {
            ZdalLock lock(w.lock);
            for (auto it = w.active.begin(); it != w.active.end(); ++it)
                if (it->get() == t) {
                    // From here CollectFinished may take and destroy the task, so t is not touched
                    // again.
                    w.finished.push_back(std::move(*it));
                    w.active.erase(it);
                    break;
                }
        }
    }
}
