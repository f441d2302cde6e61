/*
 * Holds the fixed provider table and answers lookups on it, and maps the module names calls arrive
 * with onto data areas, and data areas onto the rights modules that guard them. The provider table
 * is a constexpr array searched linearly. data_area looks in data_areas first and in a feature
 * table second.
 */
#include "ai/providers.h"

#include <array>
#include <map>
#include <vector>

namespace velkor::ai {
namespace {

// Field order follows Provider: key, label, fast, smart, embed, base_url, format; an empty embed
// means no embedding model, and ollama's empty base_url is supplied by the key in endpoint_for.
constexpr std::array<Provider, 6> kProviders{{
    {"anthropic", "Anthropic (Claude)", "claude-haiku-4-5-20251001", "claude-sonnet-5", "",
     "https://api.anthropic.com/v1", WireFormat::Messages},
    {"openai", "OpenAI (GPT)", "gpt-4o-mini", "gpt-4o", "text-embedding-3-small", "https://api.openai.com/v1",
     WireFormat::ChatCompletions},
    {"google", "Google (Gemini)", "gemini-3.5-flash", "gemini-3.1-pro-preview", "gemini-embedding-001",
     "https://generativelanguage.googleapis.com/v1beta/openai", WireFormat::ChatCompletions},
    {"mistral", "Mistral", "mistral-small-latest", "mistral-large-latest", "mistral-embed", "https://api.mistral.ai/v1",
     WireFormat::ChatCompletions},
    {"groq", "Groq (gratis · schnell)", "llama-3.1-8b-instant", "llama-3.3-70b-versatile", "",
     "https://api.groq.com/openai/v1", WireFormat::ChatCompletions},
    // The installation's own model server: its address comes with the key.
    {"ollama", "Ollama (eigener Server)", "llama3.2", "llama3.3", "nomic-embed-text", "", WireFormat::ChatCompletions},
}};

}  // namespace

const Provider& provider(std::string_view key) {
  for (const auto& p : kProviders)
    if (p.key == key) return p;
  // Index 1 is the openai row, so reordering the table changes this fallback.
  return kProviders[1];
}

bool is_provider(std::string_view key) {
  for (const auto& p : kProviders)
    if (p.key == key) return true;
  return false;
}

const std::vector<std::string>& data_areas() {
  static const std::vector<std::string> kAreas{"assistant", "crm",  "tasks",     "documents", "invoices",
                                               "expenses",  "mail", "messenger", "calendar"};
  return kAreas;
}

// std::less<> lets the map below find a string_view without building a std::string.
Result<std::string> data_area(std::string_view module) {
  // Feature keys that are no data area of their own. Commerce, stock, calculation and
  // automations work on figures of the whole business, which the assistant area covers.
  static const std::map<std::string, std::string, std::less<>> kFeatures{
      {"projects", "tasks"},        {"commerce", "assistant"},    {"lager", "assistant"},
      {"kalkulation", "assistant"}, {"automations", "assistant"},
  };
  // Data areas are searched before the feature table, so a name in both maps to itself.
  for (const auto& a : data_areas())
    if (a == module) return a;
  if (auto it = kFeatures.find(module); it != kFeatures.end()) return it->second;
  return make_error("bad_request", "Unbekannter Bereich „" + std::string(module) + "“ für die KI.");
}

// "assistant" and "messenger" return "", so no view right is checked for them; "tasks" is guarded
// by "projects".
std::string_view role_module(std::string_view area) {
  if (area == "crm") return "crm";
  if (area == "tasks") return "projects";
  if (area == "documents") return "documents";
  if (area == "invoices") return "invoices";
  if (area == "expenses") return "expenses";
  if (area == "mail") return "mail";
  if (area == "calendar") return "calendar";
  return "";
}

}  // namespace velkor::ai
