/* Fails one chosen call of the bench, preloaded into it (LD_PRELOAD), as a disk, a
 * quota, a signal, the memory or the font library would fail it.
 *
 *   TARNWICK_FAULT=KIND:N[:ERRNO][,KIND:N[:ERRNO]...]
 *       the Nth call (from 1) of KIND fails with ERRNO (a name: EIO, ENOSPC, EDQUOT,
 *       EINTR, EPERM, ...); several faults at once are separated by commas. For a
 *       write, ZERO instead of an error name: the call writes nothing and returns 0.
 *   TARNWICK_FAULT_COUNTS=FILE
 *       at exit, FILE gets one line per kind, "KIND COUNT", and one line "EVENT
 *       ALLOCATIONS" for each moment where running out of memory is most telling, with
 *       the allocations counted until then: "made" (a hidden temporary or a folder
 *       made), "renaming" (a rename called: the roll-back follows when it fails),
 *       "spawn" (a program started: gnuplot, its script written just before); and
 *       "failed PATH" when a write, sync or close failed on the file PATH.
 *
 * The kinds: write (write, pwrite), sync (fsync, fdatasync), close (close, fclose),
 * rename (rename, renameat, renameat2), mkdir, open (open, openat, creat, mkstemp,
 * mkostemp, fopen), fchmod, unlink (unlink, unlinkat, rmdir), alloc (malloc, calloc,
 * realloc, the aligned ones and so operator new; counted from main on), freetype
 * (each FreeType call that can fail, failing with its out-of-memory error) and
 * freetype_alloc (an allocation made inside a call of FreeType's, counted as alloc
 * too). Writes to
 * standard error are neither counted nor failed: the bench's messages must get out to
 * be judged. A failed close closes the descriptor as Linux does; a failed write writes
 * nothing. Only what the bench calls through its dynamic links is seen: the C
 * library's own calls inside stdio are not. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

enum kind {
    k_write,
    k_sync,
    k_close,
    k_rename,
    k_mkdir,
    k_open,
    k_fchmod,
    k_unlink,
    k_alloc,
    k_freetype,
    k_freetype_alloc,
    k_count
};
static const char* const kind_names[k_count] = {"write", "sync",     "close",         "rename",
                                                "mkdir", "open",     "fchmod",        "unlink",
                                                "alloc", "freetype", "freetype_alloc"};

#define max_faults 8
#define max_events 128
static struct {
    int kind;
    long at;
    int error;
} faults[max_faults];
static int fault_count = -1; /* -1: not read yet */
static long counts[k_count];
static struct {
    const char* name;
    long allocations;
} events[max_events];
static int event_count;
static char failed_file[1024]; /* the file of the call failed, if any */
static int armed;              /* allocations are counted from main on */
static int inside;             /* the library's own work: nothing counted */

/* Not an error number: a write that returns 0. */
#define zero_written (-1)

static int errno_named(const char* name)
{
    if (strcmp(name, "ZERO") == 0) {
        return zero_written;
    }
    static const struct {
        const char* name;
        int value;
    } known[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EINTR", EINTR},
                 {"EPERM", EPERM},   {"EACCES", EACCES}, {"ENOMEM", ENOMEM}, {"EROFS", EROFS},
                 {"EMFILE", EMFILE}, {"EXDEV", EXDEV},   {"EBUSY", EBUSY},   {"EFBIG", EFBIG}};
    for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i) {
        if (strcmp(known[i].name, name) == 0) {
            return known[i].value;
        }
    }
    return EIO;
}

static void read_faults(void)
{
    fault_count = 0;
    const char* plan = getenv("TARNWICK_FAULT");
    if (plan == NULL) {
        return;
    }
    char text[512];
    strncpy(text, plan, sizeof text - 1);
    text[sizeof text - 1] = '\0';
    char* save = NULL;
    for (char* item = strtok_r(text, ",", &save); item != NULL && fault_count < max_faults;
         item = strtok_r(NULL, ",", &save)) {
        char* inner = NULL;
        const char* kind = strtok_r(item, ":", &inner);
        const char* at = strtok_r(NULL, ":", &inner);
        const char* error = strtok_r(NULL, ":", &inner);
        for (int k = 0; kind != NULL && at != NULL && k < k_count; ++k) {
            if (strcmp(kind, kind_names[k]) == 0) {
                faults[fault_count].kind = k;
                faults[fault_count].at = atol(at);
                faults[fault_count].error = error != NULL ? errno_named(error) : EIO;
                ++fault_count;
            }
        }
    }
}

/* Counts one call of `kind`; its errno when this one is to fail, else 0. */
static int fails(int kind)
{
    if (inside) {
        return 0;
    }
    if (fault_count < 0) {
        ++inside;
        read_faults();
        --inside;
    }
    const long number = ++counts[kind];
    for (int i = 0; i < fault_count; ++i) {
        if (faults[i].kind == kind && faults[i].at == number) {
            return faults[i].error;
        }
    }
    return 0;
}

static void note(const char* event)
{
    if (!inside && event_count < max_events) {
        events[event_count].name = event;
        events[event_count].allocations = counts[k_alloc];
        ++event_count;
    }
}

#define REAL(name)                                           \
    ({                                                       \
        static __typeof__(&name) found;                      \
        if (found == NULL) {                                 \
            found = (__typeof__(&name))real_function(#name); \
        }                                                    \
        found;                                               \
    })
static void* real_function(const char* name)
{
    ++inside;
    void* function = dlsym(RTLD_NEXT, name);
    --inside;
    return function;
}

__attribute__((destructor)) static void write_counts(void)
{
    const char* path = getenv("TARNWICK_FAULT_COUNTS");
    if (path == NULL) {
        return;
    }
    ++inside;
    char text[4096];
    size_t used = 0;
    for (int k = 0; k < k_count; ++k) {
        used +=
            (size_t)snprintf(text + used, sizeof text - used, "%s %ld\n", kind_names[k], counts[k]);
    }
    for (int i = 0; i < event_count && used < sizeof text - 32; ++i) {
        used += (size_t)snprintf(text + used, sizeof text - used, "%s %ld\n", events[i].name,
                                 events[i].allocations);
    }
    if (failed_file[0] != '\0') {
        used += (size_t)snprintf(text + used, sizeof text - used, "failed %s\n", failed_file);
    }
    const int file = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file >= 0) {
        syscall(SYS_write, file, text, used);
        syscall(SYS_close, file);
    }
    --inside;
}

/* Input and output. The file of a descriptor whose call failed is kept, for the counts
 * file's line "failed PATH": the message must name it. */

static int fails_on(int kind, int descriptor)
{
    const int error = descriptor == STDERR_FILENO ? 0 : fails(kind);
    if (error != 0 && error != EINTR) {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
        const ssize_t length = readlink(link, failed_file, sizeof failed_file - 1);
        failed_file[length > 0 ? length : 0] = '\0';
    }
    return error;
}

ssize_t write(int descriptor, const void* bytes, size_t size)
{
    const int error = fails_on(k_write, descriptor);
    if (error == zero_written) {
        return 0;
    }
    if (error != 0) {
        errno = error;
        return -1;
    }
    return REAL(write)(descriptor, bytes, size);
}

ssize_t pwrite(int descriptor, const void* bytes, size_t size, off_t offset)
{
    const int error = fails_on(k_write, descriptor);
    if (error == zero_written) {
        return 0;
    }
    if (error != 0) {
        errno = error;
        return -1;
    }
    return REAL(pwrite)(descriptor, bytes, size, offset);
}

ssize_t pwrite64(int descriptor, const void* bytes, size_t size, off_t offset)
{
    return pwrite(descriptor, bytes, size, offset);
}

#define FAIL_OR_CALL(kind, name, ...)   \
    do {                                \
        const int error = fails(kind);  \
        if (error != 0) {               \
            errno = error;              \
            return -1;                  \
        }                               \
        return REAL(name)(__VA_ARGS__); \
    } while (0)

int fsync(int descriptor)
{
    const int error = fails_on(k_sync, descriptor);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return REAL(fsync)(descriptor);
}

int fdatasync(int descriptor)
{
    const int error = fails_on(k_sync, descriptor);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return REAL(fdatasync)(descriptor);
}

int close(int descriptor)
{
    const int error = fails_on(k_close, descriptor);
    const int closed = REAL(close)(descriptor);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return closed;
}

int fclose(FILE* stream)
{
    const int error = fails_on(k_close, fileno(stream));
    const int closed = REAL(fclose)(stream);
    if (error != 0) {
        errno = error;
        return EOF;
    }
    return closed;
}

int rename(const char* from, const char* to)
{
    note("renaming");
    FAIL_OR_CALL(k_rename, rename, from, to);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to)
{
    note("renaming");
    FAIL_OR_CALL(k_rename, renameat, from_folder, from, to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags)
{
    note("renaming");
    FAIL_OR_CALL(k_rename, renameat2, from_folder, from, to_folder, to, flags);
}

int mkdir(const char* path, mode_t mode)
{
    const int error = fails(k_mkdir);
    if (error != 0) {
        errno = error;
        return -1;
    }
    const int made = REAL(mkdir)(path, mode);
    if (made == 0) {
        note("made");
    }
    return made;
}

int fchmod(int descriptor, mode_t mode)
{
    FAIL_OR_CALL(k_fchmod, fchmod, descriptor, mode);
}

int unlink(const char* path)
{
    FAIL_OR_CALL(k_unlink, unlink, path);
}

int unlinkat(int folder, const char* path, int flags)
{
    FAIL_OR_CALL(k_unlink, unlinkat, folder, path, flags);
}

int rmdir(const char* path)
{
    FAIL_OR_CALL(k_unlink, rmdir, path);
}

static mode_t mode_argument(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    FAIL_OR_CALL(k_open, open, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    FAIL_OR_CALL(k_open, open64, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    FAIL_OR_CALL(k_open, openat, folder, path, flags, mode);
}

int creat(const char* path, mode_t mode)
{
    FAIL_OR_CALL(k_open, creat, path, mode);
}

static int made_temporary(int descriptor)
{
    if (descriptor >= 0) {
        note("made");
    }
    return descriptor;
}

int mkstemp(char* pattern)
{
    const int error = fails(k_open);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return made_temporary(REAL(mkstemp)(pattern));
}

int mkostemp(char* pattern, int flags)
{
    const int error = fails(k_open);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return made_temporary(REAL(mkostemp)(pattern, flags));
}

FILE* fopen(const char* path, const char* mode)
{
    const int error = fails(k_open);
    if (error != 0) {
        errno = error;
        return NULL;
    }
    return REAL(fopen)(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    return fopen(path, mode);
}

int posix_spawn(pid_t* child, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const arguments[],
                char* const environment[])
{
    note("spawn");
    return REAL(posix_spawn)(child, path, actions, attributes, arguments, environment);
}

/* Memory: the C library's own entry points, so that no lookup allocates. */

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

/* Inside a call of FreeType's: its allocations are counted as freetype_alloc too. */
static int in_freetype;

static int allocation_fails(void)
{
    if (!armed) {
        return 0;
    }
    int failed = fails(k_alloc) != 0;
    if (in_freetype > 0 && fails(k_freetype_alloc) != 0) {
        failed = 1;
    }
    if (failed) {
        errno = ENOMEM;
    }
    return failed;
}

void* malloc(size_t size)
{
    return allocation_fails() ? NULL : __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    return allocation_fails() ? NULL : __libc_calloc(count, size);
}

void* realloc(void* old, size_t size)
{
    return allocation_fails() ? NULL : __libc_realloc(old, size);
}

void* memalign(size_t alignment, size_t size)
{
    return allocation_fails() ? NULL : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    if (allocation_fails()) {
        return ENOMEM;
    }
    void* block = __libc_memalign(alignment, size);
    if (block == NULL) {
        return ENOMEM;
    }
    *result = block;
    return 0;
}

/* The program's start: allocations before main (the libraries' own set-up) are not the
 * bench's. */

typedef int (*main_function)(int, char**, char**);
static main_function real_main;

static int counted_main(int argc, char** argv, char** environment)
{
    armed = 1;
    return real_main(argc, argv, environment);
}

int __libc_start_main(main_function main, int argc, char** argv, void (*init)(void),
                      void (*fini)(void), void (*rtld_fini)(void), void* stack_end)
{
    typedef int (*start_function)(main_function, int, char**, void (*)(void), void (*)(void),
                                  void (*)(void), void*);
    real_main = main;
    const start_function start = (start_function)real_function("__libc_start_main");
    return start(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}

/* FreeType: its handles are opaque here; every call that returns an error may fail with
 * FT_Err_Out_Of_Memory. */

#define freetype_out_of_memory 0x40
#define FREETYPE_CALL(name, parameters, ...)                  \
    int name parameters                                       \
    {                                                         \
        if (fails(k_freetype) != 0) {                         \
            return freetype_out_of_memory;                    \
        }                                                     \
        typedef int(*function) parameters;                    \
        const function real = (function)real_function(#name); \
        ++in_freetype;                                        \
        const int result = real(__VA_ARGS__);                 \
        --in_freetype;                                        \
        return result;                                        \
    }

FREETYPE_CALL(FT_Init_FreeType, (void** library), library)
FREETYPE_CALL(FT_New_Library, (void* memory, void** library), memory, library)
FREETYPE_CALL(FT_Done_Face, (void* face), face)
FREETYPE_CALL(FT_Done_Library, (void* library), library)

void FT_Add_Default_Modules(void* library)
{
    typedef void (*function)(void*);
    const function real = (function)real_function("FT_Add_Default_Modules");
    ++in_freetype;
    real(library);
    --in_freetype;
}
FREETYPE_CALL(FT_New_Face, (void* library, const char* path, long index, void** face), library,
              path, index, face)
FREETYPE_CALL(FT_Set_Pixel_Sizes, (void* face, unsigned width, unsigned height), face, width,
              height)
FREETYPE_CALL(FT_Set_Char_Size, (void* face, long width, long height, unsigned x, unsigned y), face,
              width, height, x, y)
FREETYPE_CALL(FT_Load_Char, (void* face, unsigned long code, int flags), face, code, flags)
FREETYPE_CALL(FT_Load_Glyph, (void* face, unsigned glyph, int flags), face, glyph, flags)
FREETYPE_CALL(FT_Render_Glyph, (void* slot, int mode), slot, mode)
