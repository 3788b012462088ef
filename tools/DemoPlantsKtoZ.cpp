// Demo plants, Kekik to Zerdeçal. Doses are the usual ones of herbal reference books; every text stays
// cautious, because readers may act on it.
#include "DemoCatalogue.h"

namespace {
// Fifteen entries, sorted by the first string in Turkish alphabetical order (Ö after O, Ş after S,
// Ü after U), so Kekik comes first and Zerdeçal last. Each entry holds nine strings in a fixed
// order: common name, Latin name with author, comma-separated other names, description and
// constituents, uses, preparation and dose, a short comma-separated list of complaints, harvest
// and habitat, and caution. The entries use positional aggregate initialisation, so swapping two
// strings still compiles. When a long text is split into adjacent literals, keep the trailing
// space on each piece, or the words run together.
const DemoPlant somePlants[] = {
    {"Kekik", "Thymus vulgaris L.", "Bahçe kekiği, Tıbbi kekik",
     "Çok yıllık, 10–40 cm boyunda, tabanı odunsu, güzel kokulu küçük bir çalıdır. Yaprakları çok küçük, dar "
     "ve kenarları aşağı kıvrıktır; çiçekleri pembe-leylak renklidir. Uçucu yağının başlıca bileşenleri "
     "timol "
     "ve karvakroldür; ayrıca flavonoitler ve rozmarinik asit içerir.",
     "Balgam söktürücü ve öksürüğü yatıştırıcı etkisiyle bronşitte ve soğuk algınlığına bağlı öksürükte "
     "kullanılır. Gaz giderici ve iştah açıcıdır; gargarası ağız ve boğaz için antiseptik etki gösterir.",
     "Çay: 1–2 g (bir çay kaşığı) kurutulmuş bitki bir su bardağı kaynar suda kapağı kapalı olarak 10 dakika "
     "demlenir; balla tatlandırılarak günde 3 bardağa kadar içilir. Aynı çay gargara olarak da "
     "kullanılabilir.",
     "Öksürük, bronşit, soğuk algınlığı, boğaz ağrısı, şişkinlik.",
     "Çiçekli dal uçları Mayıs–Temmuz arasında, çiçeklenme döneminde kesilir ve gölgede kurutulur. Anavatanı "
     "Batı Akdeniz'dir; Türkiye'de bahçelerde yetiştirilir, yakın Thymus türleri dağlık alanlarda yaygındır.",
     "Çay olarak güvenlidir; uçucu yağı saf halde içilmemeli, küçük çocukların cildine sürülmemelidir."},

    {"Kuşburnu", "Rosa canina L.", "Yaban gülü, İtburnu, Gül elması",
     "2–3 m boylanabilen, eğri dikenli dalları olan bir çalıdır. Beş taç yapraklı, pembe ya da beyaz "
     "çiçekleri "
     "vardır; sonbaharda olgunlaşan kırmızı, etli meyvelerinin içi tüylü tohumlarla doludur. Meyveleri C "
     "vitamini bakımından çok zengindir; ayrıca karotenoitler, pektin, flavonoitler ve meyve asitleri "
     "içerir.",
     "C vitamini kaynağı olarak soğuk algınlığı mevsiminde ve iyileşme dönemlerinde beslenmeyi desteklemek "
     "için tüketilir. Tohumlu meyve tozu içeren ürünlerin diz eklemi ağrısında hafif yarar sağlayabileceğini "
     "gösteren çalışmalar vardır.",
     "Çay: 1 yemek kaşığı ezilmiş kuru meyve bir su bardağı suda 5–10 dakika kaynatılır ve tüylerin "
     "geçmemesi "
     "için tülbentten süzülür. Marmelatı ve pekmezi yapılır; C vitamini ısıyla azaldığından uzun "
     "kaynatılmamalıdır.",
     "Soğuk algınlığı ve grip (destekleyici olarak), halsizlik, eklem ağrıları.",
     "Meyveler Eylül–Kasım arasında kızardıklarında toplanır; ikiye bölünüp tohumları ayrılarak gölgede "
     "kurutulur. Orman kenarlarında, çalılıklarda ve yol kenarlarında, özellikle İç ve Doğu Anadolu'da çok "
     "yaygındır.",
     "Meyvenin içindeki tüyler ağzı ve boğazı tahriş eder; çay iyice süzülmelidir."},

    {"Lavanta", "Lavandula angustifolia Mill.", "Tıbbi lavanta, Dar yapraklı lavanta",
     "Çok yıllık, 30–80 cm boyunda, tabanı odunsu, gri-yeşil yapraklı ve çok güzel kokulu bir yarı çalıdır. "
     "Mor-mavi çiçekleri uzun saplı başaklar halinde dizilir. Çiçeklerinde linalol ve linalil asetat "
     "bakımından zengin uçucu yağ, tanen ve kumarinler bulunur.",
     "Hafif gerginlik, huzursuzluk ve uykuya dalmada güçlük gibi durumlarda yatıştırıcı olarak kullanılır. "
     "Gaz giderici etkisiyle hafif sindirim şikâyetlerinde de yararlanılır; kokusu dinlendirici olarak "
     "bilinir.",
     "Çay: 1 çay kaşığı kurutulmuş çiçek bir su bardağı kaynar suda 10 dakika demlenir ve akşam yatmadan "
     "önce "
     "içilir. Banyo: bir avuç çiçek tülbente sarılıp ılık banyo suyuna konur. Uçucu yağ seyreltilmeden cilde "
     "sürülmez.",
     "Gerginlik, huzursuzluk, uykusuzluk, şişkinlik.",
     "Çiçek başakları Haziran–Temmuz aylarında, çiçeklerin yarısı açtığında, sabah çiyi kalktıktan sonra "
     "kesilir ve gölgede kurutulur. Akdeniz kökenlidir; Türkiye'de başta Isparta olmak üzere tarımı yapılır.",
     "Uyku ilacı ya da sakinleştirici kullananlar birlikte kullanmadan önce doktora danışmalıdır."},

    {"Melisa", "Melissa officinalis L.", "Oğul otu, Limon otu, Kovan otu",
     "Çok yıllık, 30–90 cm boyunda, limon kokulu otsu bir bitkidir. Yaprakları karşılıklı, yumurta biçimli, "
     "kenarları dişli ve kırışıktır; küçük beyaz çiçekleri yaprak koltuklarında bulunur. Uçucu yağ (sitral, "
     "sitronellal), rozmarinik asit ve flavonoitler içerir.",
     "Hafif sinirsel gerginlikte ve uykuya dalma güçlüğünde yatıştırıcı olarak, sinirsel kökenli "
     "hazımsızlıkta "
     "ve şişkinlikte kullanılır. Yaprak özütlü kremleri uçuk bakımında denenmiştir.",
     "Çay: 1–3 çay kaşığı (1,5–4,5 g) kurutulmuş yaprak bir su bardağı kaynar suda kapağı kapalı olarak 10 "
     "dakika demlenir; günde 2–3 bardak içilebilir. Uçucu yağı kolayca kaybolduğu için kapalı kapta "
     "saklanmalıdır.",
     "Gerginlik, uykusuzluk, hazımsızlık, şişkinlik.",
     "Yapraklar çiçeklenmeden hemen önce, Haziran–Temmuz'da toplanır ve 35 °C'yi aşmayan bir gölgede "
     "kurutulur. Akdeniz kökenlidir; Türkiye'de nemli orman açıklıklarında, bahçelerde ve arı kovanlarının "
     "çevresinde yetişir.",
     "Tiroit ilacı kullananlar uzun süre kullanmadan önce doktora danışmalıdır."},

    {"Meyan kökü", "Glycyrrhiza glabra L.", "Biyan kökü, Tatlı kök, Meyan",
     "Çok yıllık, 1–1,5 m boyunda, derine inen uzun kökleri ve yer altı gövdeleri olan bir baklagildir. "
     "Yaprakları tüysü bileşik, çiçekleri açık mor renklidir. Kökleri, şekerden kat kat tatlı olan "
     "glisirizin ile flavonoitler ve kumarinler içerir.",
     "Balgam söktürücü ve öksürüğü yatıştırıcı olarak soğuk algınlığına bağlı öksürükte, mide mukozasını "
     "koruyucu etkisiyle hazımsızlık ve mide yanmasında geleneksel olarak kullanılır.",
     "Çay: 1 çay kaşığı (1,5–2 g) kıyılmış kök bir su bardağı suda 5 dakika kaynatılıp süzülür; günde 2 "
     "bardağı geçmemek üzere en fazla 4–6 hafta içilir. Meyan şerbeti, kökün soğuk suda bekletilmesiyle "
     "hazırlanır.",
     "Öksürük, bronşit, mide yanması, hazımsızlık.",
     "Kökler sonbaharda, en az 3–4 yaşındaki bitkilerden sökülür, yıkanıp dilimlenerek kurutulur. Akarsu ve "
     "tarla kenarlarında kendiliğinden yetişir; Güneydoğu Anadolu'da, Çukurova'da ve Menderes ovalarında "
     "yaygındır.",
     "Uzun süre ya da yüksek dozda kullanımı tansiyonu yükseltir ve potasyumu düşürür; yüksek tansiyon, kalp "
     "ve böbrek hastaları ile hamileler kullanmamalıdır."},

    {"Nane", "Mentha × piperita L.", "Tıbbi nane, Biber nanesi",
     "Çok yıllık, 30–90 cm boyunda, yer altı gövdeleriyle yayılan, serinletici kokulu otsu bir bitkidir. "
     "Gövdesi dört köşeli, yaprakları karşılıklı ve kenarları dişlidir; mor-pembe çiçekleri başaklar "
     "halindedir. Yapraklarında mentol ve menton bakımından zengin uçucu yağ, flavonoitler ve rozmarinik "
     "asit "
     "bulunur.",
     "Mide-bağırsak kramplarını gevşetici ve gaz giderici etkisiyle hazımsızlıkta, şişkinlikte ve bulantıda "
     "kullanılır. Bağırsakta çözünen kaplı nane yağı kapsüllerinin huzursuz bağırsak sendromu şikâyetlerini "
     "hafiflettiği klinik çalışmalarla gösterilmiştir; seyreltilmiş yağı gerilim tipi baş ağrısında "
     "şakaklara "
     "sürülür.",
     "Çay: 1 yemek kaşığı (1,5–3 g) kurutulmuş yaprak bir su bardağı kaynar suda kapağı kapalı olarak 5–10 "
     "dakika demlenir; yemeklerden sonra günde 3 bardağa kadar içilir. Baş ağrısında %10 nane yağı içeren "
     "hazır "
     "ürün alına ve şakaklara ince bir tabaka halinde sürülür; gözlere değdirilmez.",
     "Hazımsızlık, şişkinlik, bulantı, huzursuz bağırsak sendromu, gerilim tipi baş ağrısı.",
     "Yapraklı dallar çiçeklenme başlangıcında, Haziran–Ağustos arasında, güneşli bir günün öğle "
     "saatlerinden "
     "önce kesilir ve gölgede kurutulur. Melez bir kültür bitkisidir; nemli bahçelerde ve tarlalarda kolayca "
     "yetiştirilir.",
     "Mide yanması (reflü) olanlarda şikâyeti artırabilir; nane yağı bebeklerin ve küçük çocukların yüzüne "
     "sürülmemelidir."},

    {"Ökse otu", "Viscum album L.", "Burç, Gökçe, Çekem",
     "Ağaçların dalları üzerinde yaşayan, yarı asalak, her dem yeşil, top biçiminde çalımsı bir bitkidir. "
     "Yaprakları derimsi, dil biçimli ve sarımsı yeşil; meyveleri beyaz, yapışkan ve boncuk gibidir. "
     "Lektinler, viskotoksinler, flavonoitler ve polisakkaritler içerir. Meyveleri zehirlidir.",
     "Bazı Avrupa ülkelerinde doktor gözetiminde iğne olarak uygulanan özel ekstreleri, kanser tedavisi "
     "gören "
     "hastalarda yaşam kalitesini desteklemek amacıyla araştırılmaktadır; bu, evde yapılacak bir tedavi "
     "değildir. Halk arasında tansiyonu düşürmek için çayı içilir; bu kullanımın güvenliği ve etkinliği "
     "kanıtlanmamıştır.",
     "Evde hazırlanması önerilmez. Geleneksel olarak yapraklı ince dallardan soğuk suda bekletilerek çay "
     "hazırlandığı bilinir; bu yöntem ancak doktorun bilgisi dahilinde ve az miktarda uygulanmalıdır. "
     "Meyveler hiçbir şekilde yenmemelidir.",
     "Yalnızca doktor denetiminde destekleyici tedavi; kendi kendine tedavi için önerilmez.",
     "Yapraklı dallar kış sonunda ya da ilkbaharda toplanır. Elma, armut, çam, köknar ve kavak gibi "
     "ağaçların "
     "üzerinde asalak olarak yaşar; Türkiye'de ormanlık alanlarda ve meyve bahçelerinde yaygındır.",
     "Zehirlenme tehlikesi vardır: meyveleri yenmemeli, çocuklardan uzak tutulmalı, yalnızca doktor "
     "önerisiyle "
     "kullanılmalıdır."},

    {"Papatya", "Matricaria chamomilla L.", "Tıbbi papatya, Mayıs papatyası, Babunç",
     "Bir yıllık, 20–50 cm boyunda, hoş kokulu otsu bir bitkidir. Yaprakları ince parçalıdır; çiçek "
     "başlarında beyaz dilsi çiçekler, ortadaki sarı, içi boş ve konik tablanın çevresinde dizilir. Uçucu "
     "yağında kamazulen ve bisabolol, ayrıca apigenin gibi flavonoitler bulunur.",
     "Mide-bağırsak kramplarında, şişkinlikte ve hafif mide iltihabında yatıştırıcı olarak kullanılır. "
     "Haricen "
     "ağız içi ve boğaz iltihaplarında gargara, cilt tahrişlerinde kompres olarak uygulanır; hafif uyku "
     "güçlüğünde de içilir.",
     "Çay: 1 yemek kaşığı (yaklaşık 3 g) kurutulmuş çiçek bir su bardağı kaynar suda kapağı kapalı olarak "
     "5–10 "
     "dakika demlenir; yemekler arasında günde 3–4 bardak içilir. Gargara ve kompres için aynı çay "
     "ılıtılarak "
     "kullanılır.",
     "Karın krampları, şişkinlik, hafif gastrit, ağız içi yaraları, cilt tahrişi, uykusuzluk.",
     "Çiçek başları Mayıs–Temmuz arasında, tam açtıklarında kuru havada toplanır ve gölgede ince bir tabaka "
     "halinde kurutulur. Tarla ve yol kenarlarında ve boş arazilerde yaygındır; ayrıca tarımı yapılır.",
     "Papatyagillere (örneğin kasımpatı, civanperçemi) alerjisi olanlarda alerjik tepkiye yol açabilir."},

    {"Rezene", "Foeniculum vulgare Mill.", "Arapsaçı, Raziyane, Tatlı rezene",
     "İki ya da çok yıllık, 1–2 m boylanabilen, anason kokulu otsu bir bitkidir. Yaprakları iplik gibi ince "
     "parçalı, sarı çiçekleri şemsiye biçimindedir. Halk arasında tohum denen meyveleri anetol ve fenkon "
     "bakımından zengin uçucu yağ içerir.",
     "Gaz giderici ve hafif kramp çözücü etkisiyle şişkinlikte ve hazımsızlıkta, hafif balgam söktürücü "
     "olarak "
     "öksürükte kullanılır. Emziren annelerde süt artırıcı olarak geleneksel kullanımı vardır; bilimsel "
     "kanıtı zayıftır.",
     "Çay: 1 çay kaşığı (1,5–2,5 g) meyve kullanımdan hemen önce havanda hafifçe ezilir, bir su bardağı "
     "kaynar "
     "suda kapağı kapalı olarak 10 dakika demlenir; günde 2–3 bardak içilir.",
     "Şişkinlik, hazımsızlık, hafif karın krampları, öksürük.",
     "Meyveler Ağustos–Eylül aylarında yeşilden sarımsı kahverengiye dönerken şemsiyeler kesilerek toplanır, "
     "kurutulup harmanlanır. Akdeniz kökenlidir; Ege ve Akdeniz bölgelerinde kendiliğinden yetişir ve tarımı "
     "yapılır.",
     "Uzun süre ve yüksek dozda kullanılmamalı; bebeklere ve küçük çocuklara vermeden önce doktora "
     "danışınız."},

    {"Sarı kantaron", "Hypericum perforatum L.", "Binbirdelik otu, Kılıç otu, Kan otu, St. John's wort",
     "Çok yıllık, 30–80 cm boyunda, dik gövdeli otsu bir bitkidir. Yaprakları ışığa tutulunca iğne deliği "
     "gibi "
     "görünen saydam salgı keseleriyle doludur; sarı çiçeklerinin kenarında siyah noktalar bulunur. "
     "Hiperisin, "
     "hiperforin, flavonoitler ve tanenler içerir.",
     "Standardize özütleri hafif ve orta şiddetli depresif ruh halinde klinik çalışmalarla incelenmiş ve "
     "yararlı bulunmuştur. Çiçeklerin zeytinyağındaki özütü olan kantaron yağı, geleneksel olarak küçük "
     "yaraların, sıyrıkların ve hafif yanıkların bakımında haricen kullanılır.",
     "Kantaron yağı: taze çiçekler bir kavanoza doldurulur, üzerini örtecek kadar zeytinyağı eklenir, 4–6 "
     "hafta güneşte bekletilip süzülür; elde edilen kırmızı yağ yalnızca haricen kullanılır. İç kullanım "
     "için "
     "çay yerine, doktor önerisiyle standardize ürünler tercih edilmelidir.",
     "Haricen: küçük yaralar, sıyrıklar, hafif yanıklar. Dahilen, doktor önerisiyle: hafif depresif ruh "
     "hali.",
     "Çiçekli dal uçları Haziran–Ağustos arasında, çiçeklenme döneminde toplanır. Kuru çayırlarda, orman "
     "açıklıklarında ve yol kenarlarında Türkiye'nin her yerinde yetişir.",
     "Doğum kontrol hapı, kan sulandırıcı, antidepresan ve daha birçok ilacın etkisini değiştirir; güneşe "
     "duyarlılık yapar. Kullanmadan önce doktora danışınız."},

    {"Sinameki", "Senna alexandrina Mill.", "Sinameki yaprağı, Mekke sinamekisi, Hint sinamekisi",
     "1 m kadar boylanan, çok yıllık bir çalıdır. Yaprakları tüysü bileşik, yaprakçıkları mızrak biçimli ve "
     "açık yeşildir; çiçekleri sarı, meyveleri yassı baklalardır. Yaprak ve meyvelerinde bağırsak "
     "hareketlerini uyaran antrakinon glikozitleri (sennozitler) bulunur.",
     "Kısa süreli kabızlığın giderilmesinde uyarıcı bir müshil olarak kullanılır. Etkisi alındıktan 8–12 "
     "saat "
     "sonra ortaya çıkar.",
     "Çay: 0,5–1 g (yarım çay kaşığı) yaprak bir su bardağı sıcak suda 10 dakika demlenip süzülür ve akşam "
     "yatmadan önce içilir. Hazır ürünlerde prospektüsteki doz aşılmamalı, kullanım 1–2 haftayı "
     "geçmemelidir.",
     "Ara sıra görülen, kısa süreli kabızlık. Süregen kabızlıkta önce beslenme, sıvı alımı ve hareket gözden "
     "geçirilmelidir.",
     "Yapraklar çiçeklenmeden önce, meyveler olgunlaştıklarında toplanır ve gölgede kurutulur. Kuzeydoğu "
     "Afrika ve Arap yarımadası kökenlidir; Türkiye'de yetişmez, aktarlarda satılır.",
     "Bağırsak tıkanıklığında, iltihabi bağırsak hastalığında, nedeni bilinmeyen karın ağrısında, "
     "hamilelikte "
     "ve 12 yaşından küçüklerde kullanılmaz."},

    {"Şerbetçiotu", "Humulus lupulus L.", "Şerbetçi otu, Kurtboğan, Bira otu",
     "Çok yıllık, 6 m'ye kadar uzayabilen, sarılıcı gövdeli bir tırmanıcı bitkidir. Yaprakları 3–5 loplu ve "
     "kenarları dişlidir; dişi bitkilerin yeşilimsi, kozalak biçimli çiçek durumları kullanılır. "
     "Kozalakların salgı tüylerinde acı maddeler (humulon, lupulon), uçucu yağ ve flavonoitler bulunur.",
     "Hafif yatıştırıcı etkisiyle huzursuzlukta, gerginlikte ve uykuya dalma güçlüğünde, çoğunlukla kediotu "
     "ya da melisa ile karışım halinde kullanılır. Acı maddeleri iştah açıcıdır.",
     "Çay: 1 çay kaşığı (yaklaşık 0,5 g) kurutulmuş kozalak bir su bardağı kaynar suda 10–15 dakika "
     "demlenir; "
     "yatmadan yarım saat önce içilir. Kozalaklarla doldurulmuş yastıklar geleneksel olarak uyku için "
     "kullanılır.",
     "Uykusuzluk, huzursuzluk, gerginlik, iştahsızlık.",
     "Dişi kozalaklar Ağustos–Eylül aylarında, sararmaya başlamadan hemen önce toplanır ve hızla kurutulur; "
     "uzun süre bekletilince etkisi azalır. Nemli çalılıklarda ve dere kenarlarında kendiliğinden yetişir; "
     "bira yapımı için tarımı yapılır.",
     "Uyku hali yapabilir; içtikten sonra araç kullanmayınız. Depresyonu olanlar doktora danışmalıdır."},

    {"Üvez", "Sorbus aucuparia L.", "Kuş üvezi, Dağ üvezi",
     "10–15 m boylanabilen, yaprağını döken bir ağaç ya da büyük çalıdır. Yaprakları tüysü bileşik, "
     "yaprakçıklarının kenarları testere dişlidir; beyaz çiçekleri şemsiye biçimli salkımlar oluşturur. "
     "Sonbaharda olgunlaşan turuncu-kırmızı meyveleri C vitamini, meyve asitleri, pektin ve sorbitol içerir; "
     "çiğ meyvede mideyi bozan parasorbik asit bulunur.",
     "Pişirilmiş ya da kurutulmuş meyveleri halk arasında C vitamini kaynağı olarak, boğaz ağrısında gargara "
     "şeklinde ve hafif müshil olarak kullanılır.",
     "Meyveler çiğ yenmez; mutlaka pişirilerek ya da kurutulduktan sonra kullanılır. Çay: 1 yemek kaşığı "
     "kurutulmuş meyve bir su bardağı suda 10 dakika kaynatılıp süzülür; gargara olarak da kullanılabilir. "
     "Reçeli ve marmelatı yapılır.",
     "Boğaz ağrısı (gargara), hafif kabızlık; C vitamini kaynağı olarak.",
     "Meyveler Eylül–Ekim aylarında tam olgunlaştıklarında, tercihen ilk donlardan sonra toplanır. "
     "Karadeniz'in ve Doğu Anadolu'nun dağlık bölgelerinde, orman kenarlarında ve açıklıklarda yetişir.",
     "Çiğ meyve bulantı ve kusma yapabilir; yalnızca pişirilmiş ya da kurutulmuş meyve kullanılmalıdır."},

    {"Zencefil", "Zingiber officinale Roscoe", "Zencebil, Zencefil kökü",
     "Tropikal Asya kökenli, çok yıllık, 60–120 cm boyunda otsu bir bitkidir. Kullanılan kısmı, yatay "
     "büyüyen, "
     "dallanmış, etli ve keskin kokulu yer altı gövdesidir (rizom). Keskin tadını veren gingeroller ve "
     "şogaoller ile zingiberen içeren uçucu yağ taşır.",
     "Taşıt tutmasında ve hafif bulantılarda etkisi klinik çalışmalarla desteklenmiştir; hamilelik "
     "bulantısında yalnızca doktor onayıyla kullanılmalıdır. Ayrıca hazımsızlıkta ve soğuk algınlığında "
     "ısıtıcı bir içecek olarak tüketilir.",
     "Çay: 1–2 cm taze zencefil (ya da yarım çay kaşığı toz) dilimlenerek bir su bardağı suda 5–10 dakika "
     "kaynatılır; isteğe göre limon ve bal eklenir. Taşıt tutmasına karşı yolculuktan yarım saat önce 1 g "
     "toz "
     "zencefil alınabilir.",
     "Bulantı, taşıt tutması, hazımsızlık, soğuk algınlığı.",
     "Rizomlar dikimden 8–10 ay sonra, yapraklar sararınca sökülür; taze olarak ya da soyulup kurutularak "
     "kullanılır. Türkiye'de doğal olarak yetişmez; Hindistan, Çin ve Nijerya gibi ülkelerden gelir.",
     "Kan sulandırıcı kullananlar ve safra taşı olanlar yüksek dozda almadan önce doktora danışmalıdır."},

    {"Zerdeçal", "Curcuma longa L.", "Hint safranı, Sarıkök, Kurkuma",
     "Zencefilgillerden, çok yıllık, 1 m kadar boylanan tropikal bir bitkidir. Kullanılan kısmı, içi parlak "
     "turuncu-sarı renkli, etli yer altı gövdesidir (rizom). Kurkuminoitler (kurkumin) ve turmeron içeren "
     "uçucu yağ taşır; kurkumin bağırsaktan zayıf emilir.",
     "Hazımsızlık ve şişkinlik gibi hafif sindirim şikâyetlerinde geleneksel olarak kullanılır. Kurkuminin "
     "iltihap giderici etkisi eklem ağrılarında araştırılmaktadır; sonuçlar umut verici olsa da kesin "
     "değildir.",
     "Toz halindeki rizom yemeklere baharat olarak, günde yarım–bir çay kaşığı (1,5–3 g) kullanılabilir. "
     "Emilimini artırmak için az miktarda karabiber ve yağ ile birlikte alınması önerilir.",
     "Hazımsızlık, şişkinlik; destekleyici olarak eklem ağrıları.",
     "Rizomlar dikimden 7–10 ay sonra sökülür, haşlanıp kurutulduktan sonra öğütülür. Hindistan'da ve "
     "Güneydoğu Asya'da yetiştirilir; Türkiye'ye dışarıdan gelir.",
     "Safra yolu tıkanıklığı ya da safra taşı olanlar ve kan sulandırıcı kullananlar doktora danışmadan "
     "yüksek "
     "doz kullanmamalıdır."},
};
} // namespace

// The array's size is deduced from its initialiser, so adding or removing an entry changes the
// span's length with no other edit; here that length is 15.
std::span<const DemoPlant> DemoCatalogue::plantsKtoZ() {
    // The array has static storage duration, so the returned span stays valid for the whole
    // program. The anonymous namespace keeps the name somePlants local to this file.
    return somePlants;
}
