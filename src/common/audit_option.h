#pragma once

namespace corvatrix {

// What an audit does with a host's earlier files.
enum class AuditOption { Append, Overwrite, Move };

}  // namespace corvatrix
