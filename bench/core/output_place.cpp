#include "bench/core/output_place.h"

#include <filesystem>

#include "bench/core/failure.h"

namespace tarnwick::bench {

namespace fs = std::filesystem;

namespace {

// The name the path stands for in its folder, the folder's links followed: what a rename
// onto the path replaces.
fs::path entry_of(const std::string& path)
{
    std::error_code ignored;
    const fs::path whole = fs::absolute(path, ignored).lexically_normal();
    const fs::path folder = fs::weakly_canonical(whole.parent_path(), ignored);
    return (folder.empty() ? whole.parent_path() : folder) / whole.filename();
}

}  // namespace

bool same_file(const std::string& a, const std::string& b)
{
    std::error_code ignored;
    return fs::equivalent(a, b, ignored) || entry_of(a) == entry_of(b);
}

std::string OutputPlace::path_of(const std::string& file) const
{
    if (folder_.empty() || fs::path(file).is_absolute()) {
        return file;
    }
    return (fs::path(folder_) / file).string();
}

void OutputPlace::add_input(const std::string& path, std::string what)
{
    inputs_.push_back(Input{path, std::move(what)});
}

std::string OutputPlace::input_at(const std::string& path) const
{
    for (const Input& input : inputs_) {
        if (same_file(path, input.path)) {
            return input.what;
        }
    }
    return {};
}

void OutputPlace::check_outputs(const std::vector<std::string>& paths)
{
    bool into_folder = false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (const std::string unfit = unfit_output(paths[i]); !unfit.empty()) {
            throw Failure("the output " + shown_name(paths[i]) + " " + unfit);
        }
        if (const std::string input = input_at(paths[i]); !input.empty()) {
            throw Failure("the output " + shown_name(paths[i]) + " is " + input);
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (same_file(paths[i], paths[j])) {
                throw Failure(shown_name(paths[i]) + " is named for two outputs");
            }
        }
        into_folder = into_folder || in_folder(paths[i]);
    }
    outputs_ = paths;
    std::string error;
    if (into_folder && !make_folder(error)) {
        throw Failure(error);
    }
}

bool OutputPlace::in_folder(const std::string& path) const
{
    return !folder_.empty() && path.starts_with((fs::path(folder_) / "").string());
}

bool OutputPlace::make_folder(std::string& error)
{
    std::error_code failed;
    const fs::path whole = fs::absolute(folder_, failed).lexically_normal();
    fs::path prefix;
    for (const fs::path& part : whole) {
        prefix /= part;
        if (part.empty() || fs::is_directory(prefix, failed)) {
            continue;
        }
        if (fs::exists(prefix, failed)) {
            failed = std::make_error_code(std::errc::not_a_directory);
        } else {
            // Listed before it is made, so that nothing is allocated after.
            made_folders_.push_back(prefix.string());
            note_made_folder(made_folders_.back());
            if (!fs::create_directory(prefix, failed) && !failed) {
                failed = std::make_error_code(std::errc::file_exists);
            }
            if (failed) {
                made_folders_.pop_back();
                unnote_made_folder();
            }
        }
        if (failed) {
            error =
                "cannot make the output folder " + shown_name(folder_) + ": " + failed.message();
            return false;
        }
    }
    return true;
}

bool OutputPlace::open(const std::string& file, OutputFile& out, std::string& error)
{
    const std::string path = path_of(file);
    if (const std::string input = input_at(path); !input.empty()) {
        error = "it is " + input;
        return false;
    }
    if (in_folder(path) && !make_folder(error)) {
        return false;
    }
    return out.open(path, error);
}

bool OutputPlace::open_snapshot(const std::string& file, OutputFile& out, std::string& error)
{
    const std::string path = path_of(file);
    for (const std::string& output : outputs_) {
        if (same_file(path, output)) {
            error = "it is also an output of the run";
            return false;
        }
    }
    return open(file, out, error);
}

bool OutputPlace::keep(OutputFile& out, std::string& error)
{
    if (!out.complete(error)) {
        return false;
    }
    // Two names of one file (hard links) are two targets: only one name reaches a target.
    const auto [at, added] = kept_at_.try_emplace(entry_of(out.path()).string(), kept_.size());
    if (!added) {
        kept_[at->second]->discard();
        kept_[at->second] = std::make_unique<OutputFile>(std::move(out));
        return true;
    }
    kept_.push_back(std::make_unique<OutputFile>(std::move(out)));
    return true;
}

bool OutputPlace::put_in_place(std::string& error)
{
    // Room for the roll-back's results first: it allocates nothing once files move.
    std::vector<char> left(kept_.size(), 0);
    // No signal comes between the first rename and the last.
    const SignalHold hold;
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        std::string reason;
        if (!kept_[i]->put_in_place(reason)) {
            // The hidden files the roll-back cannot remove are said in this message.
            std::size_t earlier_unnamed = 0;
            std::size_t unnamed = 0;
            auto earlier = take_left_behind(earlier_unnamed);
            roll_back(i, left);
            take_left_behind(unnamed);
            restore_left_behind(std::move(earlier), earlier_unnamed);
            error = "cannot put " + shown_name(kept_[i]->path()) + " in place: " + reason +
                    what_was_left(left);
            discard();
            return false;
        }
    }
    for (auto& file : kept_) {
        file->settle();
    }
    kept_.clear();
    kept_at_.clear();
    made_folders_.clear();
    forget_made_folders();
    return true;
}

bool OutputPlace::put_alone(OutputFile& out, std::string& error)
{
    if (!out.commit(error)) {
        return false;
    }
    if (in_folder(out.path())) {
        made_folders_.clear();
        forget_made_folders();
    }
    return true;
}

void OutputPlace::roll_back(std::size_t failed, std::vector<char>& left) noexcept
{
    for (std::size_t j = failed; j-- > 0;) {
        left[j] = kept_[j]->take_back() ? 0 : stays_new;
    }
    for (std::size_t j = 0; j < kept_.size(); ++j) {
        if (left[j] == 0 && !kept_[j]->discard()) {
            left[j] = stays_hidden;
        }
    }
}

std::string OutputPlace::what_was_left(const std::vector<char>& left) const
{
    std::string new_files;
    std::string hidden_files;
    for (std::size_t j = 0; j < kept_.size(); ++j) {
        std::string& list = left[j] == stays_new ? new_files : hidden_files;
        if (left[j] != 0) {
            list += (list.empty() ? "" : ", ") + shown_name(kept_[j]->path());
        }
        if (left[j] == stays_new && !kept_[j]->kept_aside().empty()) {
            new_files += " (its previous file is at " + shown_name(kept_[j]->kept_aside()) + ")";
        }
    }
    std::string said;
    if (!new_files.empty()) {
        said += " (and the run's new file stays at " + new_files +
                ": what it replaced could not be put back)";
    }
    if (!hidden_files.empty()) {
        said += " (and the hidden file beside " + hidden_files + " could not be removed)";
    }
    return said;
}

void OutputPlace::discard()
{
    const SignalHold hold;
    for (auto& file : kept_) {
        file->discard();
    }
    kept_.clear();
    kept_at_.clear();
    for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder) {
        remove_made_folder(*folder);
    }
    made_folders_.clear();
    forget_made_folders();
}

}  // namespace tarnwick::bench
