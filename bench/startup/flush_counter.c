/* Counts the synchronous disk flushes of a process (fsync, fdatasync, syncfs and
 * sync_file_range) when preloaded with LD_PRELOAD, and writes the count to the file
 * named by QRV_FLUSH_COUNT_FILE when the process ends. The calls themselves go on to
 * the C library unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static atomic_long flushes;

#define FORWARD(name, ret, params, args)                         \
  ret name params {                                              \
    static ret(*next) params;                                    \
    if (!next) next = (ret(*) params)dlsym(RTLD_NEXT, #name);    \
    atomic_fetch_add(&flushes, 1);                               \
    return next args;                                            \
  }

FORWARD(fsync, int, (int fd), (fd))
FORWARD(fdatasync, int, (int fd), (fd))
FORWARD(syncfs, int, (int fd), (fd))
FORWARD(sync_file_range, int, (int fd, off64_t offset, off64_t nbytes, unsigned int flags),
        (fd, offset, nbytes, flags))

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("QRV_FLUSH_COUNT_FILE");
  if (!path || !*path) return;
  FILE* f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "%ld\n", atomic_load(&flushes));
  fclose(f);
}
