#pragma once
// The heap of the process.
namespace platform {

// Large buffers (128 KiB and more) are mapped on their own and go back to the system when
// freed. Bids are made by many short-lived worker threads, each with a heap of its own;
// without this, those heaps keep the freed buffers of every part, and the process grows
// with the size of the bid.
void returnLargeBuffersToTheSystem();

}  // namespace platform
