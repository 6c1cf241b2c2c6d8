#pragma once

namespace logview {

// Lets the threads that read, index and draw a log share a few allocator
// arenas instead of taking one each (up to eight per core by default): what
// one worker frees is then reused by the next instead of staying with its
// thread, which at the peak of a 10 M-row log's load and chart kept about an
// eighth of the file's size more. Called once at the start of a program,
// before it starts any thread.
void share_allocator_arenas() noexcept;

// Gives the memory the allocator keeps free back to the system: after a load
// has replaced a big log, the freed pages would otherwise stay resident
// until the allocator happened to reuse them.
void return_free_memory() noexcept;

}  // namespace logview
