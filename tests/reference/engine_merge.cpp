/*
 * Runs the real merge and turns its ending into plain values, so that a test can compare them with
 * the model's outcome. An exception becomes a kind and a message, and the result file and its
 * folder are then read from disk whether the merge succeeded or not. A failed run therefore also
 * shows what it left behind.
 */
#include "tests/reference/engine_merge.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/failure.h"
#include "base/unicode.h"
#include "merge/merge_files.h"

namespace tarnwick::reference {

namespace {

namespace fs = std::filesystem;

std::string KindOf(const Failure& failure) {
  // The first cast that fits decides, so a class derived from another one listed here must be
  // tested before it. The strings have to match the kinds that the model throws.
  if (dynamic_cast<const OpenError*>(&failure) != nullptr) return "OpenError";
  if (dynamic_cast<const ReadError*>(&failure) != nullptr) return "ReadError";
  if (dynamic_cast<const DecodingError*>(&failure) != nullptr) return "DecodingError";
  if (dynamic_cast<const CreateError*>(&failure) != nullptr) return "CreateError";
  if (dynamic_cast<const WriteError*>(&failure) != nullptr) return "WriteError";
  if (dynamic_cast<const ListError*>(&failure) != nullptr) return "ListError";
  if (dynamic_cast<const OverflowError*>(&failure) != nullptr) return "OverflowError";
  return "Failure";
}

}  // namespace

MergeOutcome EngineMerge(const std::vector<std::u16string>& fileList,
                         const std::u16string& outputPath) {
  MergeOutcome outcome;
  try {
    MergeFiles(fileList, outputPath);
  } catch (const Failure& failure) {
    outcome.FailureKind = KindOf(failure);
    outcome.Message = failure.Message();
  } catch (const std::exception& error) {
    outcome.FailureKind = "std::exception";
    outcome.Message = DecodeUtf8Lenient(error.what());
  }
  const fs::path result(outputPath);
  // If the file cannot be opened, Result stays without a value, which differs from the empty
  // string of an empty file.
  if (std::ifstream in(result, std::ios::binary); in) {
    outcome.Result =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // outputPath needs a folder part: a bare file name has an empty parent path, and iterating over
  // that throws.
  for (const auto& entry : fs::directory_iterator(result.parent_path())) {
    outcome.Folder.push_back(entry.path().filename().u16string());
  }
  // Directory order is unspecified, so the names are sorted before they are compared.
  std::sort(outcome.Folder.begin(), outcome.Folder.end());
  return outcome;
}

}  // namespace tarnwick::reference
