// A power cut for code that writes through the C library directly (the zip
// restore's swap, the settings file) rather than through the table
// engine's own road to the disk, which has its hook (dbf::TEST_PowerCut).
//
// A test program linked with this library has open, write, writev, pwrite,
// ftruncate, fsync, fdatasync, rename, link, unlink, remove, mkdir, mkdtemp
// and rmdir replaced by versions that pass straight through, except while a
// watch runs on a folder: then each of them on a path at or under that
// folder is counted from 1, and the one numbered cutAt and every later one
// fail with EIO and reach nothing (the machine is off). powerLoss() then
// leaves the folder as the disk may hold it after such a cut:
//  - names: a change of names (a file made, renamed, linked or removed, a
//    folder made or removed) stands once the folder it was made in has been
//    synced; later ones are lost, all of them or (someInAnyOrder) those
//    after a seeded point, newest first;
//  - contents: each file as its last sync left it, plus some of the writes
//    and size changes made since (none, all, some in any order, or all with
//    the last one torn at a 512-byte sector boundary of the file).
// Files must be closed before powerLoss(). One watch at a time.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

class PowerCut {
public:
    enum class Loss {
        dropAll, // nothing unsynced survives
        keepAll, // everything survives (a crash of the process)
        someInAnyOrder, // each unsynced write survives or not, seeded; names up to a seeded point
        tornLast, // all survive but the last write, which is torn
    };
    static const char* name(Loss loss);

    // cutAt 0: never cut (counts only). The folder may be one yet to be
    // made (a work folder of the code under test).
    static void start(const std::filesystem::path& folder, int cutAt);
    // A full disk (ENOSPC) or another failing device, for the files of one
    // folder: from now until stop(), every write and size change of a file
    // at or under `folder` fails with `error` and reaches nothing; opens,
    // syncs and changes of names pass. No power is lost.
    static void failWrites(const std::filesystem::path& folder, int error);
    // A single failing call rather than a cut: the operation numbered
    // `failAt` fails with EIO and reaches nothing, every other one passes
    // (a full disk or a bad sector for one call, not the machine off). End
    // it with stop(); cut() says whether the failure happened.
    static void failOne(const std::filesystem::path& folder, int failAt);
    // One failing sync rather than a cut: the sync (fsync, fdatasync)
    // numbered `failAt` of the one file `file`, counted from this call,
    // fails with EIO; every other call passes, and what was written stays
    // in the file (a disk that lost track of a write-back). Independent of
    // any watch; ended by stop().
    static void failSync(const std::filesystem::path& file, int failAt);
    static bool cut();
    static int operations(); // counted so far
    // Ends the watch, leaving the folder as the loss says.
    static void powerLoss(Loss loss, unsigned seed = 0);
    // Ends the watch, leaving the folder as it is.
    static void stop();
    // A process killed at a chosen point (SIGKILL, as by a forced end)
    // rather than a cut: the first removal of `file` (unlink, unlinkat,
    // remove) kills the process before the file goes. Independent of any
    // watch; the files stay as the process left them.
    static void killBeforeRemoving(const std::filesystem::path& file);
    // The same, killed once a rename (rename, renameat) has put a file in
    // place under the name `file` (a journal written durably, say).
    static void killAfterRenamingTo(const std::filesystem::path& file);
    // The same, killed at the first write or size change of `file` (write,
    // writev, pwrite, ftruncate), before it reaches the file.
    static void killBeforeWriting(const std::filesystem::path& file);
    // One of the three at a time: the last one asked for is the one armed.
};

// Called with each folder that mkdtemp() has just made (outside a watch),
// in the thread that made it, until it is set back to empty: a test does
// there what another process might do at that very moment.
void setAfterMkdtemp(std::function<void(const std::filesystem::path& made)> hook);

// Runs a job cut at its first operation, then its second, and so on until it
// runs to its end, each cut followed by every kind of loss, in a fresh
// folder (in memory where the machine allows) that `setUp` fills first.
// `check` is given the folder after the loss, whether the job ran to its end,
// and a text naming the cut for failure messages. Returns the number of cuts
// made before the job could finish (0 when it never finished within
// `maxCuts`).
int cutAtEveryOperation(const std::function<void(const std::filesystem::path& folder)>& setUp,
    const std::function<void(const std::filesystem::path& folder)>& job,
    const std::function<void(const std::filesystem::path& folder, bool finished, const std::string& what)>& check,
    int maxCuts = 5000);

} // namespace testsupport
