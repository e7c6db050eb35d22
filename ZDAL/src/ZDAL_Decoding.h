// Decoding tasks: each streamed voice's stream is decoded ahead of playback into its buffer queue
// by one of four workers stepping every 16 ms; changes to the voice travel to its task as
// messages applied between two steps.
#pragma once

#include "ZDAL/src/ZDAL_BufferQueue.h"
#include "ZDAL/src/ZDAL_Host.h"
#include "ZDAL/src/ZDAL_Stream.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

enum VoiceMessageKind {
    kVoiceMessageLooping = 0,
    kVoiceMessageLoopStart = 1,
    kVoiceMessageLoopEnd = 2,
    kVoiceMessageSeek = 3,
    kVoiceMessageClose = 4,
};

struct VoiceMessage {
    int kind = 0;
    double seconds = 0.0; // loop points and seeks
    bool flag = false;    // looping
};

constexpr int kTaskCreated = 0;
constexpr int kTaskOpening = 1;
constexpr int kTaskRunning = 2;
constexpr int kTaskFinished = 3;
constexpr int kTaskFailed = 4;

class DecodingTask {
public:
    DecodingTask(std::unique_ptr<CompressedAudioStream> stream, BufferQueue* queue, std::uint32_t voiceId);
    void Post(const VoiceMessage& m) { messages_.push_back(m); }
    // One step on the worker's thread.
    void Step();
    int State() const { return state_; }
    std::uint32_t VoiceId() const { return voiceId_; }
    const std::string& ErrorText() const { return stream_->ErrorText(); }
    BufferQueue* Queue() const { return queue_; }

private:
    void Run();
    std::unique_ptr<CompressedAudioStream> stream_;
    BufferQueue* queue_;
    int state_ = kTaskCreated;
    std::deque<VoiceMessage> messages_;
    std::uint32_t voiceId_;
};

class DecodingTaskManager {
public:
    static constexpr int kWorkers = 4;
    static constexpr std::int64_t kStepNs = 16'000'000;
    // Unthreaded managers step only when asked (Step), for tests that decode period by period.
    explicit DecodingTaskManager(bool threaded = true);
    ~DecodingTaskManager();
    DecodingTaskManager(const DecodingTaskManager&) = delete;
    DecodingTaskManager& operator=(const DecodingTaskManager&) = delete;

    void AddTask(std::unique_ptr<DecodingTask> task);
    void PostMessage(std::uint32_t voiceId, const VoiceMessage& message);
    void CollectFinished(std::vector<std::unique_ptr<DecodingTask>>* out);
    void Stop();
    void Restart();
    // Active plus incoming tasks of a worker.
    int TaskCount(int worker);
    void Step(int worker);
    // Worker steps taken since the manager was made, by every worker.
    std::uint64_t Steps() const { return steps_.load(std::memory_order_relaxed); }
    void StepAll() {
        for (int i = 0; i < static_cast<int>(workers_.size()); ++i) Step(i);
    }

private:
    struct Worker {
        ZdalThread thread;
        ZdalMutex lock;
        std::vector<std::unique_ptr<DecodingTask>> active, incoming, finished;
        std::deque<std::pair<std::uint32_t, VoiceMessage>> pending;
        std::vector<DecodingTask*> running; // the worker thread's own list of a step
        DecodingTaskManager* manager = nullptr;
    };
    static void Loop(void* argument);
    static void StepWorker(Worker& w);
    void StartWorker(Worker* w);
    std::vector<std::unique_ptr<Worker>> workers_;
    bool threaded_;
    std::mutex waitLock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::uint64_t added_ = 0; // tasks added, for idle workers to wake on
    std::atomic<std::uint64_t> steps_{0};
};
