// SPDX-License-Identifier: LGPL-2.1-or-later
#include "posixfloor.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AmicorBench
{

namespace
{
// Counts the card files below a folder and their bytes using plain system calls. With one thread,
// walk() reads each card as it meets it, relative to the open folder. With more, walk() only
// collects paths, and the threads then share that list through an atomic index, each with its own
// buffer of this size. Entries that can't be opened are left out of the totals without a message.
constexpr size_t bufferSize = 64 * 1024;

bool endsWith(const char *name, size_t length, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    // The length test keeps the pointer inside the name. For "A.VCF" and ".vcf" the comparison
    // starts at offset 1 and ignores case.
    return length >= n && strncasecmp(name + length - n, suffix, n) == 0;
}

bool isCardName(const char *name)
{
    const size_t length = std::strlen(name);
    return endsWith(name, length, ".vcf") || endsWith(name, length, ".vcard");
}

// The buffer must hold bufferSize bytes and is overwritten by each read. Only a failed open gives
// -1, so an empty file still counts as a file of 0 bytes.
std::int64_t readFile(int folder, const char *name, char *buffer)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    std::int64_t total = 0;
    ssize_t got;
    while ((got = ::read(fd, buffer, bufferSize)) > 0)
        total += got;
    ::close(fd);
    return total;
}

// Walks the open folder \a fd (closing it); reads each card at once, or, with \a paths,
// only lists it there.
void walk(int fd, const std::string &path, FloorResult &result, char *buffer, std::vector<std::string> *paths)
{
    DIR *dir = ::fdopendir(fd);
    // A successful fdopendir() takes over the descriptor, which closedir() later closes; only on
    // failure must it be closed here.
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::string> folders;
    while (const dirent *entry = ::readdir(dir)) {
        // This also drops "." and "..", which would otherwise make the recursion endless.
        if (entry->d_name[0] == '.')
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat status;
            // Flag 0 follows links, so a link counts as what it points to, and a dangling one is
            // skipped.
            if (::fstatat(fd, entry->d_name, &status, 0) != 0)
                continue;
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            folders.emplace_back(entry->d_name);
        } else if (type == DT_REG && isCardName(entry->d_name)) {
            if (paths) {
                paths->push_back(path + '/' + entry->d_name);
            } else {
                const std::int64_t bytes = readFile(fd, entry->d_name, buffer);
                if (bytes >= 0) {
                    ++result.files;
                    result.bytes += bytes;
                }
            }
        }
    }
    // Subfolders wait until the listing is done, but before closedir(), because openat() still
    // needs fd.
    for (const std::string &folder : folders) {
        const int sub = ::openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (sub >= 0)
            walk(sub, path + '/' + folder, result, buffer, paths);
    }
    ::closedir(dir);
}
} // namespace

FloorResult posixReadTree(const char *root, int threads)
{
    FloorResult result;
    const int fd = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return result;
    if (threads <= 1) {
        std::vector<char> buffer(bufferSize);
        walk(fd, root, result, buffer.data(), nullptr);
        return result;
    }

    std::vector<std::string> paths;
    walk(fd, root, result, nullptr, &paths);
    std::atomic<size_t> next{0};
    std::atomic<long> files{0};
    std::atomic<std::int64_t> bytes{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < threads; ++t) {
        readers.emplace_back([&] {
            std::vector<char> buffer(bufferSize);
            long ownFiles = 0;
            std::int64_t ownBytes = 0;
            // Each increment hands an index to exactly one thread. With 3 paths and 2 threads, 0,
            // 1 and 2 are read once each, while 3 and 4 end the loops.
            for (size_t i = next++; i < paths.size(); i = next++) {
                const std::int64_t read = readFile(AT_FDCWD, paths[i].c_str(), buffer.data());
                if (read >= 0) {
                    ++ownFiles;
                    ownBytes += read;
                }
            }
            files += ownFiles;
            bytes += ownBytes;
        });
    }
    // The threads use this function's locals by reference, and the totals are complete only after
    // all have joined.
    for (std::thread &reader : readers)
        reader.join();
    result.files = files;
    result.bytes = bytes;
    return result;
}

int availableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

} // namespace AmicorBench
