// The library index kept between starts: one JSON file in the component's
// data folder with every file's size, time of change and tags. A cache that
// cannot be read (damaged, another format) is ignored and the library is
// read afresh.
//
//   {"format": 1, "files": [{"path", "size", "modified", "title", "artist",
//                            "album", "duration", "named_by_file", "error"}]}
using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using Newtonsoft.Json;

namespace MirovanMusicBLL.Library
{
    public static class LibraryCache
    {
        public const string FileName = "library-index.json";
        // 2: tags in Chinese code pages read as meant, names of untagged
        // files split into artist and title.
        public const int Format = 2;

        // The entries of the cache, or an empty list (and the reason in
        // `problem`) when there is none or it cannot be used.
        public static List<LibraryEntry> Load(string path, out string problem)
        {
            problem = null;
            var entries = new List<LibraryEntry>();
            if (!File.Exists(path)) {
                problem = "there is no index yet";
                return entries;
            }
            try {
                using (var text = new StreamReader(path, new UTF8Encoding(false, true)))
                using (var json = new JsonTextReader(text)) {
                    Expect(json, JsonToken.StartObject);
                    bool formatSeen = false;
                    while (Next(json) == JsonToken.PropertyName) {
                        string name = (string)json.Value;
                        if (name == "format") {
                            json.Read();
                            if (json.TokenType != JsonToken.Integer || Convert.ToInt64(json.Value) != Format) {
                                problem = "the index is of another format";
                                return new List<LibraryEntry>();
                            }
                            formatSeen = true;
                        } else if (name == "files") {
                            if (!formatSeen) {
                                throw new FormatException("format missing before the files");
                            }
                            ReadFiles(json, entries);
                        } else {
                            json.Read();
                            json.Skip();
                        }
                    }
                }
            } catch (Exception e) {
                if (!(e is IOException || e is JsonException || e is FormatException || e is InvalidCastException ||
                      e is DecoderFallbackException || e is UnauthorizedAccessException)) {
                    throw;
                }
                problem = "the index is unreadable (" + e.Message + ")";
                return new List<LibraryEntry>();
            }
            return entries;
        }

        public static void Save(string path, IEnumerable<LibraryEntry> entries)
        {
            AtomicFile.Write(path, stream => {
                // Not disposed: that would close the stream before it is flushed to disk.
                var text = new StreamWriter(stream, new UTF8Encoding(false), 1 << 16);
                var json = new JsonTextWriter(text) { CloseOutput = false };
                {
                    json.WriteStartObject();
                    json.WritePropertyName("format");
                    json.WriteValue(Format);
                    json.WritePropertyName("files");
                    json.WriteStartArray();
                    foreach (LibraryEntry e in entries) {
                        json.WriteStartObject();
                        Property(json, "path", e.Path);
                        json.WritePropertyName("size");
                        json.WriteValue(e.Size);
                        json.WritePropertyName("modified");
                        json.WriteValue(e.ModifiedTicks);
                        Property(json, "title", e.Title);
                        Property(json, "artist", e.Artist);
                        Property(json, "album", e.Album);
                        json.WritePropertyName("duration");
                        json.WriteValue(e.DurationSeconds);
                        if (e.NamedByFile) {
                            json.WritePropertyName("named_by_file");
                            json.WriteValue(true);
                        }
                        if (e.Error != null) {
                            Property(json, "error", e.Error);
                        }
                        json.WriteEndObject();
                    }
                    json.WriteEndArray();
                    json.WriteEndObject();
                    json.Flush();
                    text.Flush();
                }
            });
        }

        private static void ReadFiles(JsonTextReader json, List<LibraryEntry> entries)
        {
            Expect(json, JsonToken.StartArray);
            while (Next(json) == JsonToken.StartObject) {
                var e = new LibraryEntry { Title = "", Artist = "", Album = "" };
                while (Next(json) == JsonToken.PropertyName) {
                    string name = (string)json.Value;
                    json.Read();
                    switch (name) {
                        case "path": e.Path = (string)json.Value; break;
                        case "size": e.Size = Convert.ToInt64(json.Value); break;
                        case "modified": e.ModifiedTicks = Convert.ToInt64(json.Value); break;
                        case "title": e.Title = (string)json.Value ?? ""; break;
                        case "artist": e.Artist = (string)json.Value ?? ""; break;
                        case "album": e.Album = (string)json.Value ?? ""; break;
                        case "duration": e.DurationSeconds = Convert.ToDouble(json.Value); break;
                        case "error": e.Error = (string)json.Value; break;
                        case "named_by_file": e.NamedByFile = json.TokenType == JsonToken.Boolean && (bool)json.Value; break;
                        default: json.Skip(); break;
                    }
                }
                if (json.TokenType != JsonToken.EndObject || string.IsNullOrEmpty(e.Path)) {
                    throw new FormatException("a file entry without a path");
                }
                entries.Add(e);
            }
            if (json.TokenType != JsonToken.EndArray) {
                throw new FormatException("the files list is not closed");
            }
        }

        private static void Property(JsonTextWriter json, string name, string value)
        {
            json.WritePropertyName(name);
            json.WriteValue(value ?? "");
        }

        private static JsonToken Next(JsonTextReader json)
        {
            if (!json.Read()) {
                throw new FormatException("the index ends early");
            }
            return json.TokenType;
        }

        private static void Expect(JsonTextReader json, JsonToken token)
        {
            if (Next(json) != token) {
                throw new FormatException("expected " + token + ", found " + json.TokenType);
            }
        }
    }
}
