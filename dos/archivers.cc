// PKZIP, PKUNZIP, PKARC and PKXARC on top of zip, unzip and arc.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dos/command.h"
#include "dos/command_parts.h"
#include "dos/console.h"
#include "dos/output_file.h"
#include "dos/path.h"

namespace dos {
namespace {

using namespace detail;

// The last component of a DOS name has an extension.
bool has_extension(const std::string& dos_name) {
  const auto cut = dos_name.find_last_of("\\/:");
  const std::string last = cut == std::string::npos ? dos_name : dos_name.substr(cut + 1);
  return last.find('.') != std::string::npos;
}

// DOS wildcards, case ignored: "*" any run, "?" one character; "*.*" is everything.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++, mark = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || std::toupper(static_cast<unsigned char>(pattern[p])) ==
                                         std::toupper(static_cast<unsigned char>(name[n])))) {
      ++p, ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1, n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

enum class Archiver { zip, arc };

// Copies an unpacked member over its destination, which it replaces only when whole. False with the
// reason when it could not.
bool copy_into(const std::string& from, const std::string& to, std::string& why) {
  OutputFile out = OutputFile::open_host(to);
  std::FILE* in = out ? std::fopen(from.c_str(), "rb") : nullptr;
  bool ok = in != nullptr;
  char buffer[16384];
  for (std::size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    ok = std::fwrite(buffer, 1, n, out.get()) == n;
  ok = ok && !std::ferror(in);
  const int error = errno;
  if (in) std::fclose(in);
  if (ok && out.commit()) return true;
  why = out.error() != 0 ? out.why() : std::strerror(error);
  return false;
}

std::string default_extension(Archiver a) { return a == Archiver::zip ? ".ZIP" : ".ARC"; }

// Removes the extraction directory and whatever is left in it; a symbolic link an archive made is
// removed, never followed.
void remove_tree(const std::string& dir) {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// Unpacks the whole archive into a scratch directory beside the target, then moves the requested
// members into the target under the spelling of an existing file. The tools never see a member
// name, so no name can read as one of their options or patterns.
int extract(Archiver a, const std::string& archive, const std::string& target,
            const std::vector<std::string>& patterns) {
  char* real = realpath(archive.c_str(), nullptr);
  if (!real) {
    con_err_printf("Archive not found - %s\n", archive.c_str());
    return kCommandError;
  }
  const std::string archive_abs = real;
  std::free(real);
  // Scratch folders carry this process's id, so that the next run removes those of a killed one.
  remove_stale_temporaries(target.empty() ? "." : target);
  std::string scratch = join(target, temporary_template("unpack"));
  if (!mkdtemp(scratch.data())) {
    con_err_printf("Cannot unpack into %s: %s\n", target.c_str(), std::strerror(errno));
    return kCommandError;
  }
  // The tools read the archive through a link of a plain short name beside the scratch directory:
  // unzip takes its archive name as a pattern ("A[1].ZIP" would open A1.ZIP) and arc cuts it to 8.3.
  std::string link_dir = join(target, temporary_template("archive"));
  if (!mkdtemp(link_dir.data())) {
    con_err_printf("Cannot unpack into %s: %s\n", target.c_str(), std::strerror(errno));
    remove_tree(scratch);
    return kCommandError;
  }
  const std::string link = join(link_dir, a == Archiver::zip ? "A.ZIP" : "A.ARC");
  char* link_abs = symlink(archive_abs.c_str(), link.c_str()) == 0 ? realpath(link_dir.c_str(), nullptr) : nullptr;
  if (!link_abs) {
    con_err_printf("Cannot unpack into %s: %s\n", target.c_str(), std::strerror(errno));
    remove_tree(scratch);
    remove_tree(link_dir);
    return kCommandError;
  }
  const std::string link_path = join(link_abs, base_name(link));
  std::free(link_abs);
  SpawnOptions opt;
  opt.null_stdin = true;
  int rc;
  if (a == Archiver::zip) {
    rc = run_program({"unzip", "-qq", "-o", "-j", link_path, "-d", scratch}, opt);
    if (rc == 1) rc = 0;  // unzip's "warnings, but everything extracted"
  } else {
    opt.cwd = scratch;
    rc = run_program({"arc", "xon", link_path}, opt);
  }
  remove_tree(link_dir);
  if (rc != 0) {
    remove_tree(scratch);
    return rc;
  }
  std::vector<std::string> members;
  if (DIR* d = opendir(scratch.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      struct stat st;
      if (lstat(join(scratch, name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) members.push_back(name);
    }
    closedir(d);
  }
  std::sort(members.begin(), members.end());
  std::vector<bool> matched(patterns.size(), false);
  for (const std::string& m : members) {
    bool wanted = patterns.empty();
    for (std::size_t i = 0; i < patterns.size(); ++i)
      if (wildcard_match(patterns[i], m)) wanted = matched[i] = true;
    if (!wanted) continue;
    const HostPath dest = resolve_create(join(target, m));
    std::string why;
    if (!dest || !copy_into(join(scratch, m), dest.path, why)) {
      con_err_printf("Cannot write %s: %s\n", m.c_str(), dest ? why.c_str() : std::strerror(dest.error));
      rc = kCommandError;
      continue;
    }
    con_printf(a == Archiver::zip ? "  inflating: %s\n" : "Extracting file: %s\n", base_name(dest.path).c_str());
  }
  remove_tree(scratch);
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (matched[i]) continue;
    con_err_printf("caution: filename not matched:  %s\n", patterns[i].c_str());
    if (rc == 0) rc = 11;  // unzip's status for "no matching files"
  }
  return rc;
}

// The host path of an archive named in DOS form, with the archiver's extension when it has none.
HostPath archive_path(Archiver a, const std::string& dos_name, bool create) {
  const std::string full = has_extension(dos_name) ? dos_name : dos_name + default_extension(a);
  return create ? resolve_create(full) : resolve_existing(full);
}

// The one existing archive a DOS name with "*" or "?" in its last component names, as DOS would
// take it; ENOENT when it matches none, EEXIST when it matches several. Other names as archive_path.
HostPath find_archive(Archiver a, const std::string& dos_name) {
  const auto cut = dos_name.find_last_of("\\/:");
  const std::string dir = cut == std::string::npos ? "" : dos_name.substr(0, cut + 1);
  std::string last = cut == std::string::npos ? dos_name : dos_name.substr(cut + 1);
  if (last.find_first_of("*?") == std::string::npos) return archive_path(a, dos_name, false);
  if (last.find('.') == std::string::npos) last += default_extension(a);
  HostPath r;
  const HostPath where = dir.empty() ? HostPath{"", 0} : resolve_existing(dir);
  if (!where) {
    r.error = where.error;
    return r;
  }
  std::vector<std::string> found;
  if (DIR* d = opendir(where.path.empty() ? "." : where.path.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      struct stat st;
      if (name[0] != '.' && wildcard_match(last, name) && stat(join(where.path, name).c_str(), &st) == 0 &&
          S_ISREG(st.st_mode))
        found.push_back(name);
    }
    closedir(d);
  }
  if (found.size() != 1) {
    r.error = found.empty() ? ENOENT : EEXIST;
    return r;
  }
  r.path = join(where.path, found[0]);
  return r;
}

// arc keeps 8 characters before the first "." and 3 after it; a longer name would be changed.
bool arc_keeps_name(const std::string& host_path) {
  const std::string last = base_name(host_path);
  const auto dot = last.find('.');
  const std::size_t base = dot == std::string::npos ? last.size() : dot;
  const std::size_t ext = dot == std::string::npos ? 0 : last.size() - dot - 1;
  return base <= 8 && ext <= 3;
}

// PKUNZIP / PKXARC [-x|-e|-o]... archive [outdir\] [members...]
int unpack(Archiver a, const std::vector<std::string>& words) {
  std::size_t i = 1;
  for (; i < words.size() && words[i].starts_with("-"); ++i) {
    const std::string opt = lower(words[i]);
    if (opt != "-x" && opt != "-e" && opt != "-o") {
      con_err_printf("Invalid switch - %s\n", words[i].c_str());
      return kCommandError;
    }
  }
  if (i >= words.size()) {
    con_err_printf("Required parameter missing\n");
    return kCommandError;
  }
  const HostPath archive = find_archive(a, words[i]);
  if (!archive) {
    con_err_printf(archive.error == EEXIST ? "Archive name matches several archives - %s\n"
                                           : "Archive not found - %s\n",
                   words[i].c_str());
    return kCommandError;
  }
  ++i;
  std::string target = ".";
  if (i < words.size()) {
    const std::string& w = words[i];
    const HostPath dir = resolve_existing(w);
    if (dir && is_directory(dir.path)) {
      target = dir.path;
      ++i;
    } else if (w.ends_with("\\") || w.ends_with("/") || w.ends_with(":")) {
      report_path_error(w, dir ? ENOTDIR : dir.error);
      return kCommandError;
    }
  }
  return extract(a, archive.path, target, std::vector<std::string>(words.begin() + static_cast<long>(i), words.end()));
}

// The host paths of the files to pack. A name that reaches no file is refused before the tool runs:
// zip and arc only warn about it and end with status 0, so the missing file would pass as packed.
bool append_files(std::vector<std::string>& args, const std::vector<std::string>& words, std::size_t from) {
  for (std::size_t i = from; i < words.size(); ++i) {
    const HostPath f = resolve_existing(words[i]);
    if (!f) {
      report_path_error(words[i], f.error);
      return false;
    }
    args.push_back(tool_arg(f.path));
  }
  return true;
}

// PKZIP [-a|-u|-f|-m] archive files...
int zip_add(const std::vector<std::string>& words) {
  std::string action;
  std::size_t i = 1;
  for (; i < words.size() && words[i].starts_with("-"); ++i) {
    const std::string opt = lower(words[i]);
    if (opt == "-a")
      action.clear();
    else if (opt == "-u" || opt == "-f" || opt == "-m")
      action = opt;
    else {
      con_err_printf("Invalid switch - %s\n", words[i].c_str());
      return kCommandError;
    }
  }
  if (i >= words.size()) {
    con_err_printf("Required parameter missing\n");
    return kCommandError;
  }
  const HostPath archive = archive_path(Archiver::zip, words[i], true);
  if (!archive) {
    report_path_error(words[i], archive.error);
    return kCommandError;
  }
  // -j: names without their directories, as PKZIP stores them; -nw: no pattern matching of names.
  std::vector<std::string> args = {"zip", "-j", "-nw"};
  if (!action.empty()) args.push_back(action);
  args.push_back(tool_arg(archive.path));
  if (!append_files(args, words, i + 1)) return kCommandError;
  SpawnOptions opt;
  opt.null_stdin = true;
  return run_program(args, opt);
}

// PKARC a|u|f|m archive files...  (the command letter may carry a leading "-")
int arc_add(const std::vector<std::string>& words) {
  if (words.size() < 3) {
    con_err_printf("Required parameter missing\n");
    return kCommandError;
  }
  std::string cmd = lower(words[1]);
  if (cmd.starts_with("-")) cmd.erase(0, 1);
  if (cmd != "a" && cmd != "u" && cmd != "f" && cmd != "m") {
    con_err_printf("Invalid switch - %s\n", words[1].c_str());
    return kCommandError;
  }
  const HostPath archive = archive_path(Archiver::arc, words[2], true);
  if (!archive) {
    report_path_error(words[2], archive.error);
    return kCommandError;
  }
  if (!arc_keeps_name(archive.path)) {
    con_err_printf("Archive name longer than 8.3 - %s\n", words[2].c_str());
    return kCommandError;
  }
  std::vector<std::string> args = {"arc", cmd, tool_arg(archive.path)};
  if (!append_files(args, words, 3)) return kCommandError;
  SpawnOptions opt;
  opt.null_stdin = true;
  return run_program(args, opt);
}

}  // namespace

int detail::pkzip_command(const std::vector<std::string>& words) { return zip_add(words); }
int detail::pkunzip_command(const std::vector<std::string>& words) { return unpack(Archiver::zip, words); }
int detail::pkarc_command(const std::vector<std::string>& words) { return arc_add(words); }
int detail::pkxarc_command(const std::vector<std::string>& words) { return unpack(Archiver::arc, words); }

}  // namespace dos
