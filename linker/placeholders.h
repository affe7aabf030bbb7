#pragma once

// Topic value placeholders: "%" + code + "%" in a text handed to Notes is
// replaced by data of the map (the topic's title, task fields, attributes,
// notes, exported files, ...). A code is up to five "."-separated fields:
// topic selector ("C" or n), kind (one letter), name, walk, separator.

#include <memory>
#include <string>

namespace rv {

struct LinkerContext;
class MindManagerTopic;

// The text with every recognized placeholder replaced; a text without "%"
// comes back unchanged, and so does the rest of a text from two "%" in a
// row (or a lone "%") on. An unknown code keeps its placeholder, and the
// scan goes on at the code, so its closing "%" may open the next one.
// MindManager and file failures pass to the caller.
std::string ExpandPlaceholders(LinkerContext& context, const std::string& text,
                               const std::shared_ptr<MindManagerTopic>& topic);

// The value of one code (without the "%" signs) for the current topic; the
// code itself when it is not recognized.
std::string TopicValue(LinkerContext& context, const std::string& code,
                       const std::shared_ptr<MindManagerTopic>& topic);

// The topic a selector names: -1 the map's central topic, n >= 0 the n-th
// ancestor (stopping at the central topic).
std::shared_ptr<MindManagerTopic> SelectTopic(const std::shared_ptr<MindManagerTopic>& topic,
                                              int selector);

// The values of up to `levels` ancestors (< 0: all) named "SUBJECT",
// "RESOURCES" or "CATEGORIES", outermost first, leaving out the
// `leave_out` outermost ones, joined by `separator`. The topic itself is
// never part of the path.
std::string AncestorPath(LinkerContext& context, const std::shared_ptr<MindManagerTopic>& topic,
                         int levels, const std::string& name, const std::string& leave_out,
                         const std::string& separator);

// The values of "0." + kind + "." + name for the start topic and all its
// descendants, depth-first in pre-order, empty values left out, joined by
// `separator`. Topics for which the code is not recognized contribute
// nothing; when it is recognized for none, the result is the code
// "0." + kind + "." + name itself. Walks the tree without recursion.
std::string SubtreeValues(LinkerContext& context, const std::string& kind, const std::string& name,
                          const std::string& separator,
                          const std::shared_ptr<MindManagerTopic>& start);

// The base of the files the exporting names write: TEMP, then the map's
// name (reduced to its last path part) without its four-letter extension
// (saved) or with "." (unsaved).
std::string ExportFileBase(LinkerContext& context, const std::shared_ptr<MindManagerTopic>& topic);

}  // namespace rv
