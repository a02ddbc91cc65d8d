/*
 * Keeps a tree of volume groups and the named parameters that drive them. Setting a parameter
 * looks up its group and stores both the decibels and the matching linear factor, and gain() later
 * multiplies those factors up to the root. Parameters refer to groups weakly, while groups hold
 * their parents strongly. FromJson builds the same structure through the public methods and gives
 * up at the first malformed entry.
 */
#include "engine/audio/AudioMixer.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/JsonLimited.h"
#include "engine/log/Log.h"

namespace engine {

float AudioMixer::DecibelsToGain(float dB) {
  // Written as a negated comparison because NaN fails every comparison and so ends up silent.
  if (!(dB > kSilentDb)) return 0.f;  // NaN too
  // For example, 0 dB gives 1, -20 dB gives 0.1 and -40 dB gives 0.01.
  return std::pow(10.f, dB / 20.f);
}

void AudioMixerGroup::SetVolumeDb(float dB) {
  _volumeDb = dB;
  _linear = AudioMixer::DecibelsToGain(dB);
}

float AudioMixerGroup::gain() const {
  float g = _linear;
  // Stops early once the product is 0, since no parent can raise it again. A group at -20 dB under
  // a parent at -20 dB yields 0.1 × 0.1 = 0.01.
  for (const AudioMixerGroup* p = _parent.get(); p && g > 0; p = p->_parent.get()) g *= p->_linear;
  return g;
}

AudioMixer::AudioMixer(std::string name) : _name(std::move(name)) {
  // Master must stay the first entry, because master() returns the front of the list.
  _groups.push_back(std::make_shared<AudioMixerGroup>("Master", nullptr));
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(std::string name,
                                                      std::shared_ptr<AudioMixerGroup> parent) {
  // An existing group keeps its parent; the one passed in is ignored.
  if (auto existing = FindGroup(name)) return existing;
  auto g = std::make_shared<AudioMixerGroup>(std::move(name), parent ? std::move(parent) : master());
  _groups.push_back(g);
  return g;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view name) const {
  for (auto& g : _groups)
    if (g->name() == name) return g;
  return nullptr;
}

void AudioMixer::ExposeVolume(std::string parameter, const std::shared_ptr<AudioMixerGroup>& group) {
  if (!group) return;
  for (auto& p : _parameters)
    if (p.name == parameter) {
      // Exposing a known name again moves it to the new group and takes a new default, so names
      // stay unique.
      p.group = group;
      p.defaultDb = group->volumeDb();
      return;
    }
  _parameters.push_back({std::move(parameter), group, group->volumeDb()});
}

const AudioMixer::Parameter* AudioMixer::Find(std::string_view parameter) const {
  for (auto& p : _parameters)
    if (p.name == parameter) return &p;
  return nullptr;
}

bool AudioMixer::SetFloat(std::string_view parameter, float dB) {
  const Parameter* p = Find(parameter);
  // The lock yields null when the group is gone, which is treated like an unknown name.
  auto g = p ? p->group.lock() : nullptr;
  if (!g || std::isnan(dB)) return false;
  g->SetVolumeDb(dB);
  return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& dB) const {
  const Parameter* p = Find(parameter);
  auto g = p ? p->group.lock() : nullptr;
  if (!g) return false;
  dB = g->volumeDb();
  return true;
}

bool AudioMixer::ClearFloat(std::string_view parameter) {
  const Parameter* p = Find(parameter);
  auto g = p ? p->group.lock() : nullptr;
  if (!g) return false;
  g->SetVolumeDb(p->defaultDb);
  return true;
}

std::vector<std::string> AudioMixer::exposedParameters() const {
  std::vector<std::string> out;
  for (auto& p : _parameters) out.push_back(p.name);
  return out;
}

std::shared_ptr<AudioMixer> AudioMixer::FromJson(std::string_view text, std::string name) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioMixer> {
    Log::Errorf("audio mixer '{}': {}", name, why);
    return nullptr;
  };
  nlohmann::json j;
  try {
    j = ParseJsonLimited<nlohmann::json>(text);
  } catch (const nlohmann::json::exception&) {
    return fail("not a JSON object");
  }
  if (!j.is_object()) return fail("not a JSON object");
  auto mixer = std::make_shared<AudioMixer>(name);
  const auto groups = j.find("groups");
  if (groups == j.end()) return mixer;
  if (!groups->is_array()) return fail("\"groups\" is not a list");
  for (const auto& g : *groups) {
    if (!g.is_object() || !g.contains("name") || !g["name"].is_string())
      return fail("a group without a name");
    const std::string groupName = g["name"];
    const std::string parentName = g.value("parent", std::string("Master"));
    // Looked up among the groups added so far, so a parent must be listed before its children.
    auto parent = mixer->FindGroup(parentName);
    if (!parent) return fail("group '" + groupName + "' names an unknown parent '" + parentName + "'");
    if (groupName != "Master" && mixer->FindGroup(groupName)) return fail("group '" + groupName + "' twice");
    // An entry for Master configures the existing root instead of counting as a duplicate.
    auto group = groupName == "Master" ? mixer->master() : mixer->AddGroup(groupName, parent);
    if (g.contains("volume")) {
      if (!g["volume"].is_number())
        return fail("group '" + groupName + "' has a volume that is not a number");
      // Must precede ExposeVolume, which records the current volume as the default: a group listed
      // at -6 returns to -6 on ClearFloat.
      group->SetVolumeDb(g["volume"].get<float>());
    }
    if (g.contains("exposed")) {
      if (!g["exposed"].is_string())
        return fail("group '" + groupName + "' has an exposed name that is not text");
      mixer->ExposeVolume(g["exposed"], group);
    }
  }
  return mixer;
}

}  // namespace engine
