// The audio mixer: a tree of groups under "Master", each with a volume in decibels, and exposed
// parameters (named volumes, "BGM" and "SFX" in the game) that scripts set by name. A source routed to
// a group plays at the product of its group's and the group's parents' gains, 10^(dB/20) each;
// −80 dB and below is silent.
//
// JSON form (FromJson):
//   {"groups": [{"name": "BGM", "parent": "Master", "volume": 0, "exposed": "BGM"}, ...]}
// "Master" always exists; "parent" defaults to "Master", "volume" to 0 dB, "exposed" to none.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioMixer;

class AudioMixerGroup {
 public:
  AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent)
      : _name(std::move(name)), _parent(std::move(parent)) {}
  [[nodiscard]] const std::string& name() const { return _name; }
  [[nodiscard]] const std::shared_ptr<AudioMixerGroup>& parent() const { return _parent; }
  [[nodiscard]] float volumeDb() const { return _volumeDb; }
  void SetVolumeDb(float dB);
  // Linear gain of this group and its parents.
  [[nodiscard]] float gain() const;

 private:
  std::string _name;
  std::shared_ptr<AudioMixerGroup> _parent;
  float _volumeDb = 0;
  float _linear = 1;  // DecibelsToGain(_volumeDb), kept: every playing voice asks for it every frame
};

class AudioMixer {
 public:
  static constexpr float kSilentDb = -80.f;  // at or below: gain 0

  explicit AudioMixer(std::string name = "Mixer");
  // Parses the JSON form; nullptr with an error line when it is malformed.
  static std::shared_ptr<AudioMixer> FromJson(std::string_view text, std::string name = "Mixer");

  [[nodiscard]] const std::string& name() const { return _name; }
  [[nodiscard]] const std::shared_ptr<AudioMixerGroup>& master() const { return _groups.front(); }
  // Adds a group under parent (default Master); returns the existing group when the name is taken.
  std::shared_ptr<AudioMixerGroup> AddGroup(std::string name,
                                            std::shared_ptr<AudioMixerGroup> parent = nullptr);
  [[nodiscard]] std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view name) const;
  [[nodiscard]] const std::vector<std::shared_ptr<AudioMixerGroup>>& groups() const { return _groups; }

  // Exposes a group's volume under a parameter name; its current volume becomes the default.
  void ExposeVolume(std::string parameter, const std::shared_ptr<AudioMixerGroup>& group);
  // Sets an exposed parameter in decibels; false (and nothing changes) for an unknown name or a NaN.
  bool SetFloat(std::string_view parameter, float dB);
  // Reads an exposed parameter; false for an unknown name.
  bool GetFloat(std::string_view parameter, float& dB) const;
  // Returns a parameter to its default; false for an unknown name.
  bool ClearFloat(std::string_view parameter);
  [[nodiscard]] std::vector<std::string> exposedParameters() const;

  // 10^(dB/20), and 0 at or below kSilentDb.
  [[nodiscard]] static float DecibelsToGain(float dB);

 private:
  struct Parameter {
    std::string name;
    std::weak_ptr<AudioMixerGroup> group;
    float defaultDb;
  };
  const Parameter* Find(std::string_view parameter) const;
  std::string _name;
  std::vector<std::shared_ptr<AudioMixerGroup>> _groups;
  std::vector<Parameter> _parameters;
};

}  // namespace engine
