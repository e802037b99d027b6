#pragma once

// The process-wide set-up of the crypto library (OpenSSL), made once at the
// very start of a program, before anything else calls into the library.
//
// By default the library frees its global state from an exit handler. That
// handler assumes no other thread is still inside the library, and Qt cannot
// promise that: its threads are detached, and QThread::wait() (and with it
// the thread pools' own shutdown when the application object goes) returns
// before a finished thread has run its thread-exit destructors. One of those
// is the library's, which frees the thread's random generators and error
// state and unlinks them from lists the exit handler frees too. A worker
// that did crypto (sealing a password, deriving a key) and happens to end
// during quit thus frees the same small blocks as the main thread: a double
// free, now and then, as the program closes. Without the exit handler each
// thread still cleans up after itself, and the global state goes with the
// process.

namespace velkaris {

class CryptoLibrary {
public:
    // Call first thing in main; later calls change nothing.
    static void initialize();
};

} // namespace velkaris
