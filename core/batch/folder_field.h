// The folder picker's folder field without the widget: what Enter, a typed
// key and the Open button do with the field's text and the state of the
// disk. The picker asks the disk through FolderFieldDisk, so the decisions
// are tested with a disk made up in the test. Typed text relative to no
// folder is taken relative to the folder the picker shows.
#pragma once

#include <string>
#include <vector>

namespace talvor {

// What kind of volume a path is on; stands for the drive types of the
// messages (a read-only volume for a CD-ROM, a network one for a remote
// drive). Unknown: no volume can be told for the path.
enum class VolumeKind { Unknown, Fixed, Removable, Remote, ReadOnly };

class FolderFieldDisk {
 public:
  enum class Entry { Missing, Folder, File };
  virtual ~FolderFieldDisk() = default;
  virtual Entry Lookup(const std::string& path) const = 0;
  virtual VolumeKind VolumeOf(const std::string& path) const = 0;
  // Names of the sub-folders of folder (hidden ones included).
  virtual std::vector<std::string> FolderNames(const std::string& folder) const = 0;
  // True when the file system of folder treats names without regard to case.
  virtual bool IgnoresCase(const std::string& folder) const = 0;
  // Creates path with every missing level; true on success.
  virtual bool CreateFolder(const std::string& path) = 0;
};

// The real disk.
class LocalFolderDisk : public FolderFieldDisk {
 public:
  Entry Lookup(const std::string& path) const override;
  VolumeKind VolumeOf(const std::string& path) const override;
  std::vector<std::string> FolderNames(const std::string& folder) const override;
  bool IgnoresCase(const std::string& folder) const override;
  bool CreateFolder(const std::string& path) override;
};

struct FieldAction {
  enum class Kind {
    None,       // nothing more happens
    Navigate,   // NavigateTo target
    AskCreate,  // ask message (Yes/No); the answer goes to AfterCreateQuestion
    Message,    // show message (OK); the field gets the focus back
    Complete,   // the field's text becomes text, with [sel_start, sel_end) selected
  };
  Kind kind = Kind::None;
  std::string target;             // Navigate, AskCreate: the folder, resolved
  std::string message;            // Message, AskCreate
  bool accept = false;            // Navigate: close the picker with OK afterwards
  bool append_separator = false;  // Navigate: end the field's text with a separator afterwards
  std::string text;               // Complete
  std::size_t sel_start = 0, sel_end = 0;
};

// The key that changed the field's text.
enum class FieldKey { Character, Backspace, Delete };

// base: the folder the picker shows (ending in a separator), for text that
// is not an absolute path.
FieldAction DecideEnter(const std::string& text, const std::string& base, const FolderFieldDisk& disk);
FieldAction DecideOpen(const std::string& text, const std::string& base, const FolderFieldDisk& disk);
// text is the field's text after the key took effect.
FieldAction DecideTyping(const std::string& text, const std::string& base, FieldKey key, bool caret_at_end,
                         const FolderFieldDisk& disk);
// The step after an AskCreate from DecideEnter (from_open false) or
// DecideOpen (true): on Yes creates the folder and navigates there, or
// says why it could not be created.
FieldAction AfterCreateQuestion(const FieldAction& asked, bool yes, bool from_open, FolderFieldDisk& disk);

// The message for a folder that could not be created on a volume of kind.
std::string CreateFailureMessage(VolumeKind kind, bool from_open);

// Joins text to base unless text is an absolute path.
std::string ResolveFieldPath(const std::string& text, const std::string& base);

}  // namespace talvor
