// Preloaded into a program by bench/time_to_main.py: when the program's own start code reaches
// main (every library loaded, relocated and initialised), writes the monotonic clock in
// nanoseconds to standard error and ends the process there. Programs whose name does not
// contain the word given in BENCH_MAIN_PROGRAM (a valgrind launcher, say) run on untouched.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef int (*StartMain)(
    int (*)(int, char**, char**), int, char**, void (*)(void), void (*)(void), void (*)(void), void*);

int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(void), void (*fini)(void),
    void (*rtld_fini)(void), void* stack_end)
{
    const char* word = getenv("BENCH_MAIN_PROGRAM");
    if (word != NULL && *word != '\0' && strstr(argv[0], word) == NULL) {
        StartMain real = (StartMain)dlsym(RTLD_NEXT, "__libc_start_main");
        return real(main, argc, argv, init, fini, rtld_fini, stack_end);
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[32];
    const int length = snprintf(line, sizeof line, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    if (write(2, line, (size_t)length) != length)
        _exit(1);
    _exit(0);
}
